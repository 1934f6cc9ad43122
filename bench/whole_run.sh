#!/usr/bin/env bash
# A whole headless cut, process start to exit, against `cat` of the same picture; and a
# sheet of fifty boxes against fifty single cuts.
#   bench/whole_run.sh [BUILD_DIR]     (default: build, as ./build.sh run makes it)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/samples/ROSE.PCX" "$work/"
cd "$work"
hyperfine --warmup 20 --min-runs 300 -N \
  "cat ROSE.PCX" \
  "$build/glyphcut --headless --select 200,100,263,163 ROSE"

# Fifty icons from one sheet, against fifty single cuts.
for i in $(seq 0 49); do
  echo "ICON$i $((i * 12)),$((i * 6)),$((i * 12 + 31)),$((i * 6 + 31))"
done >boxes.txt
singles=""
for i in $(seq 0 49); do
  singles+="$build/glyphcut --headless --select $((i * 12)),$((i * 6)),$((i * 12 + 31)),$((i * 6 + 31)) ROSE >/dev/null 2>&1; "
done
hyperfine --warmup 3 --min-runs 20 \
  -n "a sheet of 50 boxes" "$build/glyphcut --sheet boxes.txt ROSE" \
  -n "50 single cuts" "bash -c '$singles'"
