#!/usr/bin/env bash
# Prints N records (100,000) with the bench label to a vector PDF through the Kestrelpad command
# line, then checks a sample of pages (the first, the last and 20 spread between): page p holds
# the texts of record p and no other record's name (pdftotext), and its EAN-13 and QR code decode
# to record p's values (pdftoppm at 300 dpi, zbarimg). One line per page checked, a summary,
# and a non-zero exit code when a check failed. The files stay in build/bench-runs/check-large-pdf.
# Usage: bench/check-large-pdf.sh [N] [BUILD_FOLDER (build)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
records=${1:-100000}
build=$(cd "${2:-$top/build}" && pwd)
[[ $records =~ ^[1-9][0-9]*$ ]] || { echo "Usage: $0 [N] [BUILD_FOLDER]" >&2; exit 2; }

. "$top/bench/command-line-print.sh"
bench_programs "$build"
for tool in pdfinfo pdftotext pdftoppm; do bench_need $tool poppler-utils; done
bench_need zbarimg zbar-tools
work="$build/bench-runs/check-large-pdf"
bench_prepare "$work" "$records"

start=$(date +%s.%N)
if ! bench_print "$work"; then
  echo "Printing $records records failed:" >&2
  tail -n 20 "$work/run.log" >&2
  exit 1
fi
seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
pages=$(bench_pages "$work/out.pdf")
echo "Printed $records records in $seconds s: $(du -h "$work/out.pdf" | cut -f1) PDF, $pages pages"

# The EAN-13 check digit of 12 digits: weights 1 and 3 from the left.
ean13() {
  local digits=$1 sum=0 k
  for ((k = 0; k < 12; ++k)); do sum=$((sum + ${digits:k:1} * (k % 2 ? 3 : 1))); done
  echo "$digits$(((10 - sum % 10) % 10))"
}
# A value of the record on line p + 1 of the data file (one record a line after the "[").
value() { sed -E "s/.*\"$1\":\"([^\"]*)\".*/\\1/" <<<"$2"; }

sample=(1)
for ((k = 1; k <= 20; ++k)); do sample+=($((1 + k * (records - 1) / 21))); done
sample+=("$records")
mapfile -t sample < <(printf '%s\n' "${sample[@]}" | sort -nu)

failed=0
for p in "${sample[@]}"; do
  problems=()
  if ((p > pages)); then
    problems+=("the PDF has only $pages pages")
  else
    record=$(sed -n "$((p + 1))p" "$work/records.json")
    name=$(value Name "$record")
    ean=$(ean13 "$(value EAN "$record")")
    code=$(value Code "$record")
    text=$(pdftotext -f "$p" -l "$p" -layout "$work/out.pdf" -)
    for expected in "$name" "$(value City "$record")" "Price: $(value Price "$record")"; do
      grep -qwF -- "$expected" <<<"$text" || problems+=("text \"$expected\" missing")
    done
    names=$(grep -o 'Article [0-9]*' <<<"$text" | wc -l)
    ((names == 1)) || problems+=("$names record names on the page")
    pdftoppm -r 300 -f "$p" -l "$p" -singlefile -png "$work/out.pdf" "$work/page"
    codes=$(zbarimg -q "$work/page.png" 2>/dev/null || true)
    grep -qxF "EAN-13:$ean" <<<"$codes" || problems+=("EAN-13 $ean not read (read: ${codes//$'\n'/, })")
    grep -qxF "QR-Code:$code" <<<"$codes" || problems+=("QR code $code not read (read: ${codes//$'\n'/, })")
  fi
  if ((${#problems[@]} == 0)); then
    echo "page $p: ok ($name, EAN-13 $ean, QR $code)"
  else
    failed=$((failed + 1))
    printf 'page %s: FAILED: %s' "$p" "${problems[0]}"
    if ((${#problems[@]} > 1)); then printf '; %s' "${problems[@]:1}"; fi
    echo
  fi
done

checked=${#sample[@]}
if [[ $pages != "$records" ]]; then
  echo "FAILED: the PDF has $pages pages, not $records; $failed of $checked pages checked failed"
  exit 1
fi
if ((failed > 0)); then
  echo "FAILED: $failed of $checked pages checked failed"
  exit 1
fi
echo "OK: $pages pages; all $checked pages checked hold their record's texts, EAN-13 and QR code"
