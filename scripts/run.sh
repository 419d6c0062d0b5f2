#!/usr/bin/env bash
# Sets up, builds and opens the app on the bundled demo page, served on the
# development start address for as long as the window is open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DZORVA_PRODUCTION=OFF

python3 scripts/dev_server.py web &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
# Wait until the page can be fetched.
for _ in $(seq 50); do
  python3 -c 'import urllib.request; urllib.request.urlopen("http://127.0.0.1:3000/")' 2>/dev/null && break
  sleep 0.1
done
build/src/zorva_workspace
