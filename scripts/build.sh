#!/usr/bin/env bash
# Configures and builds the project into build/ (Ninja, ccache when present).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$top"
# CI treats warnings as errors; elsewhere the configured choice stays (switching it rebuilds all).
werror=()
[ "${CI:-}" = "true" ] && werror=(-DKP_WERROR=ON)
cmake -S "$top" -B "$top/build" -G Ninja "${werror[@]}" "$@" >/dev/null
start=$(date +%s)
cmake --build "$top/build" --parallel "$(nproc)"
echo "Build time: $(( $(date +%s) - start )) s"
