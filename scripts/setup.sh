#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test and benchmark.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev
  libsimdjson-dev libicu-dev gettext
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils xsettingsd dbus-daemon
  python3
)
# Packaging and its checks.
package_packages=(dpkg-dev lintian desktop-file-utils appstream)
# The tests beyond the build: the package's, WebDriver's end to end, the page API's type check.
test_packages=("${package_packages[@]}" python3-selenium webkit2gtk-driver npm hunspell-en-us xclip weston at-spi2-core acl attr e2fsprogs strace locales)
# The README's screenshots.
docs_packages=(imagemagick)
# The window benchmark builds its real page (bench/real_page) with npm; its
# prose editor checks spelling with an English dictionary.
bench_packages=(nlohmann-json3-dev inotify-tools hyperfine npm hunspell-en-us)
# libFuzzer comes with clang; 16 is the first that compiles the code (C++23).
fuzz_packages=(clang-16 libclang-rt-16-dev)

wanted=("${packages[@]}")
testing=false
for set in "$@"; do
  case "$set" in
    --package) wanted+=("${package_packages[@]}") ;;
    --test) wanted+=("${test_packages[@]}"); testing=true ;;
    --docs) wanted+=("${docs_packages[@]}") ;;
    --bench) wanted+=("${bench_packages[@]}") ;;
    --fuzz) wanted+=("${fuzz_packages[@]}") ;;
    *) echo "setup: unknown set $set" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  # A Node.js that brings its own npm (as some installs do) serves as well.
  if [[ "$p" == npm ]] && command -v npm >/dev/null; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The window tests run the app in a German session.
if $testing && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  echo "setup: generating the de_DE.UTF-8 locale" >&2
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
