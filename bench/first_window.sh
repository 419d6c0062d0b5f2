#!/usr/bin/env bash
# Time from exec until the app shows a window: a clean start against a first
# start that copies a large folder of old site data (100,000 entries), in the
# same run, three times each; the copy runs off the main thread behind a
# window that says so. Needs a display (scripts/bench.sh provides one).
set -euo pipefail
app=${1:-build/src/zorva_workspace}
work=$(mktemp -d)
trap 'sleep 0.5; rm -rf "$work"' EXIT
old=$work/old/webkitgtk/IndexedDB
for folder in $(seq 100); do
  mkdir -p "$old/origin$folder"
  (cd "$old/origin$folder" && for i in $(seq 1000); do echo "record $i" > "$i"; done)
done

# Milliseconds until a window of the app is mapped.
first_window() {
  local home=$1
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  local start end pid
  start=$(date +%s%N)
  XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
    XDG_RUNTIME_DIR=$home/runtime "$app" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
  end=$(date +%s%N)
  # And until the copy (if any) is in place: what the window stood in front of.
  if [[ -d $home/data/webkitgtk ]]; then
    for _ in $(seq 3000); do [[ -d $home/data/zorva-workspace ]] && break; sleep 0.01; done
  fi
  copied=$(date +%s%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo "$(((end - start) / 1000000)) $(((copied - start) / 1000000))"
}

for round in 1 2 3; do
  clean=$work/clean$round; mkdir -p "$clean/data"
  copying=$work/copying$round; mkdir -p "$copying/data"; cp -r "$work/old/webkitgtk" "$copying/data/"
  read -r c _ < <(first_window "$clean")
  read -r l done < <(first_window "$copying")
  echo "first window: clean start $c ms, with 100,000 entries of old site data $l ms" \
    "(ratio $(awk "BEGIN{printf \"%.2f\", $l/$c}"); the copy was in place at $done ms)"
done
