#!/usr/bin/env bash
# Kestrelpad side by side with glabels (Debian package glabels, its glabels-3-batch): the same
# label (100 x 50 mm, one label a page: three texts bound to the record, an EAN-13 and a QR
# code) merged with the same N records into a vector PDF, each program a whole process, run in
# turn (Kestrelpad, glabels, Kestrelpad, ...). Prints each program's median wall time, CPU time
# (user + system) and peak memory (GNU time), whether every PDF has N pages, and the ratios of
# the medians. Without glabels-3-batch only Kestrelpad runs.
# Usage: bench/compare-glabels.sh [-n RECORDS (1000)] [-r RUNS (5)] [-b BUILD_FOLDER (build)]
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
    *) sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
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
work="$build/bench-runs/compare-glabels"
bench_prepare "$work" "$records"

glabels=yes
if ! command -v glabels-3-batch >/dev/null; then
  glabels=no
  echo "glabels-3-batch is not installed: only Kestrelpad runs. To compare, install it with"
  echo "    sudo apt-get install glabels"
fi

if [[ $glabels == yes ]]; then
  "$bench" --write-csv "$work/records.csv" --records "$records" 2>>"$work/bench.log"
  # The bench label in glabels' own format, merged with the CSV by field name.
  text() {  # x y w h content
    echo "    <Object-text x=\"$1mm\" y=\"$2mm\" w=\"$3mm\" h=\"$4mm\" justify=\"Left\" valign=\"Top\" auto_shrink=\"False\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\">"
    echo "      <Span font_family=\"Liberation Sans\" font_size=\"10\" font_weight=\"Regular\" font_italic=\"False\" color=\"0x000000ff\" line_spacing=\"1\">$5</Span>"
    echo "    </Object-text>"
  }
  barcode() {  # x y w h backend style text field
    echo "    <Object-barcode x=\"$1mm\" y=\"$2mm\" w=\"$3mm\" h=\"$4mm\" backend=\"$5\" style=\"$6\" text=\"$7\" checksum=\"True\" field=\"$8\" color=\"0x000000ff\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\"/>"
  }
  {
    echo '<?xml version="1.0"?>'
    echo '<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">'
    echo '  <Template brand="Bench" part="100x50" size="Other" width="100mm" height="50mm" description="Bench label">'
    echo '    <Label-rectangle id="0" width="100mm" height="50mm" round="0mm" x_waste="0mm" y_waste="0mm">'
    echo '      <Markup-margin size="0mm"/>'
    echo '      <Layout nx="1" ny="1" x0="0mm" y0="0mm" dx="100mm" dy="50mm"/>'
    echo '    </Label-rectangle>'
    echo '  </Template>'
    echo '  <Objects id="0" rotate="False">'
    text 3 3 60 8 '<Field name="Name"/>'
    text 3 12 60 6 '<Field name="City"/>'
    text 3 19 60 6 'Price: <Field name="Price"/>'
    barcode 3 27 55 20 gnu-barcode EAN-13 True EAN
    barcode 68 10 28 28 libqrencode IEC18004 False Code
    echo '  </Objects>'
    echo "  <Merge type=\"Text/Comma/Line1Keys\" src=\"$work/records.csv\"/>"
    echo '</Glabels-document>'
  } >"$work/bench.glabels"
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pages_ok=yes
: >"$work/kestrelpad.txt"
: >"$work/glabels.txt"
# Adds run $1 of program $2 (its times in $work/$3.txt) from $work/time.txt and checks its PDF $4.
# The time file's last line is "wall peak-KiB user system"; the CPU time is user + system.
report_run() {
  local wall kib cpu pages
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' < <(tail -n 1 "$work/time.txt") >"$work/run.txt"
  cat "$work/run.txt" >>"$work/$3.txt"
  pages=$(bench_pages "$4")
  read -r wall kib cpu <"$work/run.txt"
  printf 'run %s: %-10s %s s, CPU %s s, peak memory %s MiB, %s pages\n' "$1" "$2" "$wall" "$cpu" \
    "$((kib / 1024))" "$pages"
  [[ $pages == "$records" ]] || pages_ok=no
}

for ((run = 1; run <= runs; ++run)); do
  if ! bench_print "$work" /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt"; then
    echo "Kestrelpad run $run failed:" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  report_run "$run" Kestrelpad kestrelpad "$work/out.pdf"
  [[ $glabels == yes ]] || continue
  rm -f "$work/glabels.pdf"
  if ! /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" \
    glabels-3-batch -o "$work/glabels.pdf" "$work/bench.glabels" >"$work/glabels.log" 2>&1; then
    echo "glabels run $run failed:" >&2
    cat "$work/glabels.log" >&2
    exit 1
  fi
  report_run "$run" glabels glabels "$work/glabels.pdf"
done

summary() {  # name file
  local wall kib cpu
  wall=$(cut -d' ' -f1 "$2" | median)
  kib=$(cut -d' ' -f2 "$2" | median)
  cpu=$(cut -d' ' -f3 "$2" | median)
  awk -v name="$1" -v n="$records" -v r="$runs" -v wall="$wall" -v kib="$kib" -v cpu="$cpu" 'BEGIN {
    printf "%-10s %d records, median of %d runs: %.2f s (%.0f labels/s), CPU %.2f s, peak memory %.0f MiB\n",
           name, n, r, wall, (wall > 0 ? n / wall : 0), cpu, kib / 1024 }'
}
summary Kestrelpad "$work/kestrelpad.txt"
if [[ $glabels == yes ]]; then
  summary glabels "$work/glabels.txt"
  ours=$(cut -d' ' -f1 "$work/kestrelpad.txt" | median)
  theirs=$(cut -d' ' -f1 "$work/glabels.txt" | median)
  awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "glabels / Kestrelpad wall time: %.1f\n", (b > 0 ? a / b : 0) }'
  ours=$(cut -d' ' -f3 "$work/kestrelpad.txt" | median)
  theirs=$(cut -d' ' -f3 "$work/glabels.txt" | median)
  awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "glabels / Kestrelpad CPU time: %.1f\n", (b > 0 ? a / b : 0) }'
fi
if [[ $pages_ok == yes ]]; then
  echo "Every PDF has $records pages."
else
  echo "A PDF does not have $records pages (see above)."
  exit 1
fi
