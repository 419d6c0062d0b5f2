#!/usr/bin/env bash
# Sets up, builds and runs every test. Without a display it starts a virtual
# one (Xvfb) with a window manager (openbox), which the window tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DZORVA_BUILD_TESTS=ON -DZORVA_PRODUCTION=OFF -DZORVA_WARNINGS_AS_ERRORS=ON

cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  cleanup+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  openbox >/dev/null 2>&1 &
  cleanup+=($!)
fi
export GTK_A11Y=none GSETTINGS_BACKEND=memory

ctest --test-dir build --output-on-failure -j2 -LE window
log=$(mktemp)
ctest --test-dir build --output-on-failure -L window | tee "$log"
# In CI a window test that did not run counts as a failure: a run that
# skipped them all would otherwise still say "100% tests passed".
if [[ -n "${CI:-}" ]] && grep -q "Skipped" "$log"; then
  echo "test.sh: window tests were skipped; they must run in CI" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
