#!/usr/bin/env bash
# The save of this checkout against the save of another revision (default:
# the one before saves kept what the file was), same machine, same run: both
# save_bench programs alternate, and each figure is the save over its own
# run's open + write + fdatasync, so a disk that is slower for a while slows
# both sides alike. Prints the median of each and their ratio per size.
#   bench/save_against.sh [revision] [rounds]
set -euo pipefail
revision=${1:-fb4aff8}
rounds=${2:-6}
ours=${SAVE_BENCH:-build/bench/save_bench}
base=$(mktemp -d "${TMPDIR:-/tmp}/zorva-save-base-XXXXXX")
trap 'git worktree remove --force "$base" >/dev/null 2>&1 || rm -rf "$base"' EXIT

git worktree add --detach "$base" "$revision" >/dev/null
cmake -S "$base" -B "$base/build" -G Ninja -DZORVA_BUILD_TESTS=ON -DZORVA_PRODUCTION=OFF -DZORVA_BUILD_BENCH=ON \
  >/dev/null
cmake --build "$base/build" --target save_bench >/dev/null
[ -x "$ours" ] || cmake --build build --target save_bench >/dev/null

out="$base/runs.txt"
for _ in $(seq "$rounds"); do
  "$base/build/bench/save_bench" | sed 's/^/then /'
  "$ours" | sed 's/^/now /'
done >"$out"
python3 - "$out" "$revision" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) save (\S+ \S+): now (\d+) us.*before \+ fdatasync (\d+) us", line)
    if m:
        runs.setdefault((m[1], m[2]), []).append(int(m[3]) / int(m[4]))
for size in ["4 KiB", "1 MiB", "10 MiB"]:
    then, now = statistics.median(runs[("then", size)]), statistics.median(runs[("now", size)])
    print(f"save {size}: {sys.argv[2]} {then:.2f}, now {now:.2f} (x open + write + fdatasync); now / then {now / then:.3f}")
PY
