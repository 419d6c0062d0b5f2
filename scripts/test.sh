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
if ! ctest --test-dir build --output-on-failure -j2 | tee "$log"; then
  # A window test can lose a race with the virtual display under load. What
  # failed runs once more, alone: a test that fails again fails the run; one
  # that passes is named below as flaky, to be looked into, not hidden.
  failed=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/\1/p' "$log" | tr '\n' ' ')
  echo "test.sh: running the failed tests once more: $failed" >&2
  ctest --test-dir build --output-on-failure --rerun-failed | tee -a "$log"
  echo "test.sh: FLAKY (failed once, then passed): $failed" >&2
fi
# A test that cannot run fails; should one ever be skipped, so does the run.
if grep -q "\*\*\*Skipped\|Not Run" "$log"; then
  echo "test.sh: tests were skipped or not run; every test must run" >&2
  exit 1
fi
