#!/usr/bin/env bash
# Builds the Debian package and checks it (desktop-file-validate, appstreamcli,
# lintian). The packaged app is the offline build: it opens the packaged demo
# workspace on the app's content address, so the installed app works with no
# server. Prints the .deb's path.
#
#   scripts/package.sh            builds a release into build-package/
#   scripts/package.sh BUILD_DIR  packages a build tree already built (the tests use build/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package >&2
build=${1:-}
if [[ -z "$build" ]]; then
  build=build-package
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_BUILD_TESTS=OFF -DZORVA_PRODUCTION=OFF \
    -DZORVA_WARNINGS_AS_ERRORS=ON >/dev/null
fi
cmake --build "$build" >&2
rm -rf "$build/dist"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dist/zorva-workspace_*.deb)

desktop-file-validate packaging/com.zorva.workspace.desktop >&2
appstreamcli validate --no-net --pedantic "$build/packaging/com.zorva.workspace.metainfo.xml" >&2
# Findings we keep are listed, each with its reason, in packaging/lintian-accepted.
accepted=$(grep -v '^#' packaging/lintian-accepted | awk 'NF {print $1}' | paste -sd, -)
lintian --fail-on error,warning,info ${accepted:+--suppress-tags "$accepted"} "$deb" >&2
echo "$deb"
