#!/usr/bin/env bash
# Installs what is needed, builds everything and prints the sample label with its sample data
# to a PDF, from a fresh data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
data="$top/build/run-data"
pdf="$top/build/sample.pdf"
rm -rf "$data"
mkdir -p "$data"
# Running this script accepts the End User License Agreement for its data folder: there is no
# window yet that could ask for it.
printf '{"iAgreeToTheEULA": true}\n' >"$data/config.json"
rm -f "$pdf"
"$top/build/src/apps/Kestrelpad" print \
  --label "$top/resources/samples/sample.ktpl" \
  --printDataSource ready --data "$top/resources/samples/sample-data.json" \
  --printer printToPdf --outputFile "$pdf" \
  --dataFolder "$data"
echo "The sample label is printed to $pdf (log: $data/Logs/log.log)"
