#!/usr/bin/env bash
# Generates the page API's reference (HTML) from its types into
# build/api-reference/ with TypeDoc from npm. Generated, never committed.
set -euo pipefail
cd "$(dirname "$0")/../web"
../scripts/setup.sh --test >&2
npm ci --no-audit --no-fund >/dev/null
npx typedoc
echo "open build/api-reference/index.html"
