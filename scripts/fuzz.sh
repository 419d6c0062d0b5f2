#!/usr/bin/env bash
# Fuzzes every target in fuzz/ with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for MINUTES each (default 1), two at a time.
# New inputs go to build-fuzz/corpus/<target>, beside the seeds in
# fuzz/corpus/<target>; anything that crashes is kept in build-fuzz/findings/<target>
# (copy it into fuzz/corpus/<target> once fixed, so CI replays it for good).
#   scripts/fuzz.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-1}
if ! [[ "$minutes" =~ ^[1-9][0-9]*$ ]]; then echo "usage: scripts/fuzz.sh [MINUTES >= 1]" >&2; exit 2; fi
scripts/setup.sh --fuzz
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build build-fuzz

targets=$(sed -n 's/^set(ZORVA_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
run() {
  local target=$1
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  "build-fuzz/${target}_fuzz" -max_total_time=$((minutes * 60)) -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/findings/$target/" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
    >"build-fuzz/$target.log" 2>&1 || true
  local runs findings
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log" | tail -1)
  findings=$(find "build-fuzz/findings/$target" -type f | wc -l)
  echo "$target: ${runs:-0} executions, $findings findings"
}
pids=()
for target in $targets; do
  run "$target" &
  pids+=($!)
  if ((${#pids[@]} == 2)); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
if find build-fuzz/findings -type f | grep -q .; then
  echo "fuzz.sh: findings in build-fuzz/findings" >&2
  exit 1
fi
