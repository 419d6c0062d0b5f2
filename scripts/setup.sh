#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test and benchmark.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev
  libsimdjson-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils xsettingsd dbus-daemon
  python3
)
bench_packages=(nlohmann-json3-dev inotify-tools hyperfine)
# libFuzzer comes with clang; 16 is the first that compiles the code (C++23).
fuzz_packages=(clang-16 libclang-rt-16-dev)

wanted=("${packages[@]}")
if [[ "${1:-}" == "--bench" ]]; then wanted+=("${bench_packages[@]}"); fi
if [[ "${1:-}" == "--fuzz" ]]; then wanted+=("${fuzz_packages[@]}"); fi

missing=()
for p in "${wanted[@]}"; do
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
