#!/usr/bin/env bash
# read_dir of 100,000 entries against `ls -lU`, and delete_path of a tree of
# 100,000 files against `rm -rf`, both through zorva-call, in the same run.
set -euo pipefail
call=${1:-build/src/zorva-call}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorva-files-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/flat"
(cd "$work/flat" && seq -f "entry-%06g.txt" 1 100000 | xargs touch)
# 100 folders of 1,000 files: the template that each delete run copies.
mkdir "$work/template"
for d in $(seq 1 100); do mkdir "$work/template/d$d"; done
(cd "$work/template" && for d in $(seq 1 100); do seq -f "d$d/f%04g" 1 1000; done | xargs touch)

median() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join(str(x["median"]) for x in r))' "$1"; }
ratio() { python3 -c 'import sys; a,b=map(float,sys.argv[1:3]); print(f"{a*1000:.0f} ms vs {b*1000:.0f} ms, ratio {a/b:.2f}")' "$1" "$2"; }

hyperfine -N --warmup 2 --runs 10 --export-json "$work/list.json" \
  "$call read_dir '{\"path\":\"$work/flat\"}'" "ls -lU $work/flat" >/dev/null 2>&1
read -r ours theirs <<<"$(median "$work/list.json")"
echo "read_dir of 100000 entries (zorva-call vs ls -lU): $(ratio "$ours" "$theirs")"

hyperfine --warmup 1 --runs 10 --export-json "$work/delete.json" \
  --prepare "rm -rf $work/tree && cp -al $work/template $work/tree" \
  "$call delete_path '{\"path\":\"$work/tree\"}' >/dev/null" "rm -rf $work/tree" >/dev/null 2>&1
read -r ours theirs <<<"$(median "$work/delete.json")"
echo "delete_path of 100000 files (zorva-call vs rm -rf): $(ratio "$ours" "$theirs")"
