#!/usr/bin/env bash
# Times whole runs of the Kestrelpad command line printing the bench label (100 x 50 mm, one
# label a page: three texts bound to the record, an EAN-13 and a QR code) with N records to a
# vector PDF: the median wall time and the median peak memory of the runs (GNU time), and
# whether each PDF has N pages (pdfinfo).
# Usage: bench/time-print.sh [-n RECORDS (1000)] [-r RUNS (5)] [-b BUILD_FOLDER (build)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
records=1000
runs=5
build="$top/build"
while getopts "n:r:b:h" option; do
  case $option in
    n) records=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) sed -n '2,6s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done
[[ $records =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "RECORDS and RUNS are counts" >&2; exit 2; }

. "$top/bench/command-line-print.sh"
bench_programs "$build"
if ! /usr/bin/time --version 2>&1 | grep -q GNU; then
  echo "GNU time is missing: sudo apt-get install time" >&2
  exit 1
fi
bench_need pdfinfo poppler-utils
work="$build/bench-runs/time-print"
bench_prepare "$work" "$records"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/times.txt"
pages_ok=yes
for ((run = 1; run <= runs; ++run)); do
  if ! bench_print "$work" /usr/bin/time -f '%e %M' -o "$work/time.txt"; then
    echo "Run $run failed:" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  tail -n 1 "$work/time.txt" >>"$work/times.txt"
  pages=$(bench_pages "$work/out.pdf")
  read -r wall kib < <(tail -n 1 "$work/time.txt")
  echo "run $run: $wall s, peak memory $((kib / 1024)) MiB, $pages pages"
  [[ $pages == "$records" ]] || pages_ok=no
done

wall=$(cut -d' ' -f1 "$work/times.txt" | median)
kib=$(cut -d' ' -f2 "$work/times.txt" | median)
awk -v n="$records" -v r="$runs" -v wall="$wall" -v kib="$kib" 'BEGIN {
  printf "Kestrelpad, %d records, median of %d runs: %.2f s (%.0f labels/s), peak memory %.0f MiB\n",
         n, r, wall, (wall > 0 ? n / wall : 0), kib / 1024 }'
if [[ $pages_ok == yes ]]; then
  echo "Every PDF has $records pages."
else
  echo "A PDF does not have $records pages (see above)."
  exit 1
fi
