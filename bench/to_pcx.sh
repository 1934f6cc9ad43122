#!/usr/bin/env bash
# Art in: `glyphcut --to-pcx` of a busy 640 x 350 PNG against ImageMagick's `convert` writing a
# PCX of the same picture (the goal: at most half its time); and a headless cut of the PNG,
# converted in memory, against the same cut of its converted PCX (the goal: within 1.5 times).
# Figures only: hyperfine prints them, nothing checks them.
#   bench/to_pcx.sh [BUILD_DIR]     (default: build, as ./build.sh run makes it)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ImageMagick's own program, not a wrapper in front of it that a shell would have to start.
magick=$(command -v convert-im6.q16 || command -v convert)

# A busy picture: every pixel one of the 16 standard EGA colours at random, written by netpbm,
# the worst case for PNG's compression and for the PCX's runs.
awk 'BEGIN {
  srand(17)
  split("0 0 0  0 0 170  0 170 0  0 170 170  170 0 0  170 0 170  170 85 0  170 170 170 " \
        "85 85 85  85 85 255  85 255 85  85 255 255  255 85 85  255 85 255  255 255 85 " \
        "255 255 255", c, " +")
  print "P3\n640 350\n255"
  for (i = 0; i < 640 * 350; ++i) {
    k = int(rand() * 16) * 3
    print c[k + 1], c[k + 2], c[k + 3]
  }
}' | pnmtopng >busy.png

"$build/glyphcut" --to-pcx busy.png CONV.PCX 2>/dev/null
hyperfine --warmup 5 --min-runs 50 -N \
  -n "glyphcut --to-pcx busy.png" "$build/glyphcut --to-pcx busy.png OUT.PCX" \
  -n "convert busy.png magick.pcx" "$magick busy.png magick.pcx"

# The cut writes busy.ICN and CONV.ICN; neither run finds the other's picture.
hyperfine --warmup 10 --min-runs 100 -N \
  -n "glyphcut busy.png (converted in memory)" \
  "$build/glyphcut --headless --select 200,100,263,163 busy.png" \
  -n "glyphcut CONV (its PCX)" "$build/glyphcut --headless --select 200,100,263,163 CONV"
