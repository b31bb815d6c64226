#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, address and undefined-behaviour
# sanitizers) and runs each for the given time.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [--build-only] [TARGET...]
#
# TARGET is a name such as "rtf" (kp_fuzz_rtf); all targets when none is given. Each run starts
# from its seeds (fuzz/corpus/TARGET) and the inputs earlier runs kept
# (build-fuzz/corpus/TARGET). What a run finds (crash-*, timeout-*, oom-*, leak-*) is written
# to build-fuzz/findings/TARGET/, its log to build-fuzz/logs/TARGET.log; the script ends with
# 1 when any target found something. Repeat one input with: build-fuzz/fuzz/kp_fuzz_TARGET FILE
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
seconds=600
parallel=1
build_only=false
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -j) parallel="$2"; shift 2 ;;
    --build-only) build_only=true; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] &&
  targets=(label request printdata_json csv xml formula pascal rtf workbook http)

if ! command -v clang++ >/dev/null ||
   ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
  echo "Fuzzing needs clang with libFuzzer: apt-get install clang libclang-rt-14-dev" >&2
  exit 2
fi
export CCACHE_BASEDIR="$top"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DKP_BUILD_FUZZ=ON \
  -DKP_BUILD_TESTS=OFF -DKP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target kp_fuzzers --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}"
$build_only && exit 0

# A hang is an input that takes longer than this; memory beyond the limit is a finding too.
timeout_s=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
mkdir -p "$build/logs"

run_one() {
  local target=$1
  local program="$build/fuzz/kp_fuzz_$target"
  local corpus="$build/corpus/$target"
  local findings="$build/findings/$target"
  local work="$build/work/$target"
  local log="$build/logs/$target.log"
  local dict="$top/fuzz/dict/$target.dict"
  mkdir -p "$corpus" "$findings" "$work"
  # One child process at a time that goes on after a finding, so that one run collects them all.
  local options=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
                 -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$rss_mb"
                 -artifact_prefix="$findings/")
  [ -f "$dict" ] && options+=(-dict="$dict")
  local started="$work/.started"
  touch "$started"
  # From a folder of its own: what the readers may write stays out of the checkout.
  local status=0
  (cd "$work" && "$program" "${options[@]}" "$corpus" "$top/fuzz/corpus/$target") \
    >"$log" 2>&1 || status=$?
  local found last
  found=$(find "$findings" -type f -newer "$started" | wc -l)
  # The fork mode's last progress line: "#RUNS: cov: ... oom/timeout/crash: A/B/C ...".
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1)
  printf '%-15s exit %-3s runs %-9s cov %-6s oom/timeout/crash %-9s new findings %s\n' \
    "$target" "$status" "$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")" \
    "$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")" \
    "$(sed -E 's/.*oom\/timeout\/crash: ([0-9\/]+).*/\1/' <<<"$last")" "$found"
}

summary="$build/logs/summary.txt"
: >"$summary"
echo "Fuzzing ${targets[*]} for $seconds s each, $parallel at a time"
for target in "${targets[@]}"; do
  [ -x "$build/fuzz/kp_fuzz_$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$target" >>"$summary" &
done
wait
cat "$summary"
if awk '$NF != 0 || $3 != 0 { bad = 1 } END { exit !bad }' "$summary"; then
  echo "Findings are in $build/findings/ (logs in $build/logs/)."
  exit 1
fi
