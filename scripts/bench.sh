#!/usr/bin/env bash
# Builds and runs the benchmarks; each figure is printed with its baseline
# from the same run. Needs a display for the window benchmark (starts Xvfb
# when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
scripts/build.sh -DZORVA_BUILD_BENCH=ON -DZORVA_PRODUCTION=OFF
# The window benchmark's real page: its locked packages, then its build
# output, which the benchmark serves to both windows.
(cd bench/real_page && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
  npm run --silent build -- --outDir "$OLDPWD/build/bench/real_page" --emptyOutDir --logLevel error)

cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  cleanup+=($!)
  export DISPLAY=:97
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  # A window manager, so a click and typed keys reach the window that has the
  # focus (the real page's editor).
  openbox >/dev/null 2>&1 &
  cleanup+=($!)
fi
export GTK_A11Y=none GSETTINGS_BACKEND=memory

echo "== stripped binary size"
strip -o build/zorva_workspace.stripped build/src/zorva_workspace
echo "zorva_workspace: $(stat -c %s build/zorva_workspace.stripped) bytes"
echo "== JSON byte lists (ours against nlohmann::json)"
build/bench/json_bench --benchmark_min_time=0.5
echo "== file commands"
bench/files_bench.sh build/src/zorva-call
echo "== the run-time file scope"
build/bench/scope_bench
echo "== the file-system service: through the file layer against by name"
build/bench/file_layer_bench
echo "== whole-file saves: through a file beside the target and a rename, against the old in-place save"
build/bench/save_bench
echo "== start-up: the first window, clean and while old site data is copied"
bench/first_window.sh build/src/zorva_workspace
echo "== watching"
build/bench/watch_bench
echo "== in the window"
build/bench/window_bench 2>&1 | grep -v "a11y bus"
echo "== soak: each flood a page can send (the UI process idle, at the peak, after a reload; the main thread's largest gap)"
build/bench/soak_bench 2>&1 | grep -v "a11y bus"
