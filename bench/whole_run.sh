#!/usr/bin/env bash
# A whole headless cut, process start to exit, against `cat` of the same picture.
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
