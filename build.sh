#!/usr/bin/env bash
# Sets up, builds, runs and tests GLYPHCUT on Debian 12.
#
#   ./build.sh run [OPTIONS] [NAME]   build, then cut an icon (from a sample picture when no
#                                     NAME is given)
#   ./build.sh test                   build with warnings as errors, then pass every test,
#                                     again under AddressSanitizer and UBSan, and check the
#                                     formatting
#
# Missing Debian packages are installed when this runs as root; otherwise it prints the
# apt-get line to run.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
top=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

# The build and its tests. libsdl2-dev brings SDL2 and the X11 libraries for the window
# program; xvfb and xdotool let the tests drive that window on an X server of their own, and
# libxtst-dev lets the window benchmark move the pointer itself.
packages=(g++ cmake make pkg-config libgtest-dev libbenchmark-dev libpng-dev libsdl2-dev netpbm
  clang-format xvfb xdotool libxtst-dev)

ensure_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "build.sh: missing Debian packages. Install them as root with:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "build.sh: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    ensure_packages
    build "$top/build" -DCMAKE_BUILD_TYPE=Release -DGLYPHCUT_TESTS=OFF
    if [ $# -gt 0 ]; then
      cd "$caller"
      exec "$top/build/glyphcut" "$@"
    fi
    demo="$top/build/demo"
    mkdir -p "$demo"
    cp "$top/samples/ROSE.PCX" "$demo/"
    cd "$demo"
    echo "build.sh: cutting an icon out of samples/ROSE.PCX into $demo/ROSE.ICN" >&2
    exec "$top/build/glyphcut" --headless --select 200,100,263,163 ROSE
    ;;
  test)
    ensure_packages
    build "$top/build-test" -DCMAKE_BUILD_TYPE=Release -DGLYPHCUT_WERROR=ON
    (cd "$top/build-test" && ctest --output-on-failure -j "$jobs")
    build "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DGLYPHCUT_WERROR=ON -DGLYPHCUT_SANITIZE=ON
    (cd "$top/build-sanitize" && ctest --output-on-failure -j "$jobs")
    sources=()
    for d in src tests bench fuzz; do [ -d "$d" ] && sources+=("$d"); done
    find "${sources[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
    echo "build.sh: all tests passed" >&2
    ;;
  *)
    [ -n "$cmd" ] && echo "build.sh: unknown command '$cmd'" >&2
    # The usage is the comment at the top of this file.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
    exit 2
    ;;
esac
