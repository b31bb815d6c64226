# Sourced by the bench scripts: the bench label and its records printed through the Kestrelpad
# command line to a vector PDF, in a folder of their own under the build folder.

# Sets app and bench to the programs in build folder $1; stops the script when one is missing.
bench_programs() {
  app="$1/src/apps/Kestrelpad"
  bench="$1/bench/print/kp_print_bench"
  local program
  for program in "$app" "$bench"; do
    [[ -x $program ]] || { echo "$program is missing: build first (./scripts/build.sh)" >&2; exit 1; }
  done
}

# Stops the script with how to install a tool ($1) that is missing from Debian package $2.
bench_need() {
  command -v "$1" >/dev/null || { echo "$1 is missing: sudo apt-get install $2" >&2; exit 1; }
}

# Makes folder $1 afresh with the label (bench.ktpl), $2 records (records.json, one a line after
# the "[") and a data folder whose End User License Agreement is accepted, as scripts/run.sh
# makes it.
bench_prepare() {
  rm -rf "$1"
  mkdir -p "$1/data"
  printf '{"iAgreeToTheEULA": true}\n' >"$1/data/config.json"
  if ! { "$bench" --write-label "$1/bench.ktpl" &&
    "$bench" --write-data "$1/records.json" --records "$2"; } 2>"$1/bench.log"; then
    cat "$1/bench.log" >&2
    exit 1
  fi
}

# The command line printing folder $1's label and records to $1/out.pdf; more words before it
# (a timer) may be given after the folder. Its output goes to $1/run.log.
bench_print() {
  local work=$1
  shift
  rm -f "$work/out.pdf"
  "$@" "$app" print --label "$work/bench.ktpl" --printDataSource ready \
    --data "$work/records.json" --printer printToPdf --outputFile "$work/out.pdf" \
    --dataFolder "$work/data" >"$work/run.log" 2>&1
}

# The page count of PDF $1, 0 when it cannot be read.
bench_pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }' || echo 0; }
