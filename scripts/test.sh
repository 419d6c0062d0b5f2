#!/usr/bin/env bash
# Sets up, builds and runs every test. Without a display it starts a virtual
# one (Xvfb) with a window manager (openbox), which the window tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh -DZORVA_BUILD_TESTS=ON -DZORVA_PRODUCTION=OFF -DZORVA_WARNINGS_AS_ERRORS=ON
# The page-side tools (TypeScript, TypeDoc) at the versions locked in web/package-lock.json.
(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

source scripts/virtual_display.sh

# One run of every test, so that its log (build/Testing/Temporary/LastTest.log)
# covers them all: unit tests two at a time, window tests (RUN_SERIAL) alone.
log=$(mktemp)
trap 'rm -f "$log"; for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
ctest --test-dir build --output-on-failure -j2 | tee "$log"
# A test that cannot run fails; should one ever be skipped, so does the run.
if grep -q "\*\*\*Skipped\|Not Run" "$log"; then
  echo "test.sh: tests were skipped or not run; every test must run" >&2
  exit 1
fi
