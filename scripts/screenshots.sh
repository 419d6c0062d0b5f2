#!/usr/bin/env bash
# Regenerates the README's screenshots of the demo workspace into docs/ (this
# script is their source): builds the app for tests and drives it through
# WebKit's driver under a virtual display, capturing the window with its
# native menus and dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test --docs
scripts/build.sh -DZORVA_BUILD_TESTS=ON -DZORVA_PRODUCTION=OFF

cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  cleanup+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  openbox >/dev/null 2>&1 &
  cleanup+=($!)
fi
export GTK_A11Y=none GSETTINGS_BACKEND=memory
mkdir -p docs
/usr/bin/python3 scripts/screenshots.py build/tests/zorva_test_app web docs
ls docs/*.png
