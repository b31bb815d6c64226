#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
"$top/build/src/apps/Kestrelpad"
