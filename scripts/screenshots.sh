#!/usr/bin/env bash
# Regenerates the README's screenshots of the demo workspace into docs/ (this
# script is their source): builds the app for tests and drives it through
# WebKit's driver under a virtual display, capturing the window with its
# native menus and dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test --docs
scripts/build.sh -DZORVA_BUILD_TESTS=ON -DZORVA_PRODUCTION=OFF

source scripts/virtual_display.sh
mkdir -p docs
/usr/bin/python3 scripts/screenshots.py build/tests/zorva_test_app web docs
ls docs/*.png
