#!/usr/bin/env bash
# The Debian package end to end: built from the test build tree and checked
# (scripts/package.sh), installed into this machine with apt (it needs root,
# as CI is), started from /usr/bin under WebKit's driver on its packaged
# page with no server, and removed again.
#
#   install_and_run.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2
if [[ $(id -u) -ne 0 ]]; then
  echo "installing the package needs root (CI runs as root)" >&2
  exit 1
fi
deb=$("$source_dir/scripts/package.sh" "$build_dir")
trap 'dpkg --purge zorva-workspace >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$(realpath "$deb")" >/dev/null
dpkg -L zorva-workspace | grep -qx /usr/bin/zorva-workspace
dpkg -L zorva-workspace | grep -qx /usr/lib/zorva-workspace/web-process/libzorva-calls.so
/usr/bin/python3 "$source_dir/tests/e2e/webdriver_e2e.py" installed /usr/bin/zorva-workspace
