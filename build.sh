#!/usr/bin/env bash
# Sets up, builds, runs and tests GLYPHCUT on Debian 12.
#
#   ./build.sh run [OPTIONS] [NAME]   build, then cut an icon (from a sample picture when no
#                                     NAME is given)
#   ./build.sh web                    build the web page into build-web/page
#   ./build.sh test                   build with warnings as errors, then pass every test:
#                                     built with g++ as shipped, without the window (the
#                                     host's tests), with clang under AddressSanitizer and
#                                     UBSan, and the web page in Chromium and Firefox; check the
#                                     formatting, and fuzz each fuzz target for a minute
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
# libxtst-dev lets the window benchmark move the pointer itself. The fuzz targets need clang-14,
# libFuzzer and clang's sanitizer run-times (libclang-rt-14-dev), and the symbolizer of llvm-14
# for the names and lines in their reports. The sanitizer build is also the clang build of the
# tests. groff renders the manual page for its test. libstb-dev's stb_image decodes PNG and BMP
# in both builds; the decoder's tests make their pictures with ImageMagick, Pillow (python3-pil)
# and netpbm. nasm assembles the assembler that --to-source writes, and fp-compiler (Free
# Pascal, in Turbo Pascal's mode) builds its Pascal, so that their tests compare the bytes built
# with the icon's.
packages=(g++ cmake ninja-build pkg-config libgtest-dev libbenchmark-dev libpng-dev libsdl2-dev
  netpbm clang-format xvfb xdotool libxtst-dev clang-14 libclang-rt-14-dev llvm-14 groff-base
  libstb-dev imagemagick python3-pil nasm fp-compiler)
# The web page: emscripten, with Debian's node-acorn for its optimiser; its test drives
# Debian's Chromium and Firefox ESR with puppeteer-core from npm, which downloads no browser
# of its own.
web_packages=(emscripten node-acorn chromium firefox-esr)
command -v npm >/dev/null || web_packages+=(npm)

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

# Each build is a preset of CMakePresets.json, named after its folder: its options are there,
# and `cmake --preset NAME` makes the same build by hand.
build() {  # build PRESET [cmake --build options...]; $configure, if set, wraps cmake (emcmake)
  local preset=$1 dir="$top/$1" start=$SECONDS
  shift
  # Ninja starts a target's compiles while the libraries that it links are still being built,
  # which keeps both cores busy: half the time of make for the sanitizer build. A folder that
  # an older version of this script made with make is made again.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    echo "build.sh: $(basename "$dir") was made with another build tool: starting it afresh" >&2
    rm -rf "$dir"
  fi
  ${configure:-} cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
  echo "build.sh: built $preset in $((SECONDS - start)) s" >&2
}

# The page: the machine and the program in WebAssembly, and the page's own files.
build_web() {
  export NODE_PATH=/usr/share/nodejs  # where emscripten finds Debian's acorn
  configure=emcmake build build-web
}

# The page in Chromium and Firefox: each picture and box gives the headless program's icon.
test_web() {
  local start=$SECONDS
  (cd "$top/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  node "$top/tests/web/page_test.mjs" "$top/build-web/page" "$top/build-test/glyphcut" "$top/samples"
  echo "build.sh: the page passed in Chromium and Firefox in $((SECONDS - start)) s" >&2
}

run_tests() {  # run_tests DIR
  local start=$SECONDS
  (cd "$1" && ctest --output-on-failure -j "$jobs")
  echo "build.sh: tests of $(basename "$1") passed in $((SECONDS - start)) s" >&2
}

headless_tests() {
  local start=$SECONDS dir="$top/build-headless"
  (cd "$dir/tests" && ./test_host --gtest_brief=1)
  (cd "$dir" && ctest --output-on-failure -R '^install$')
  echo "build.sh: tests of build-headless passed in $((SECONDS - start)) s" >&2
}

# Fuzzing: each target under ASan and UBSan for $fuzz_seconds (a minute, or
# GLYPHCUT_FUZZ_SECONDS for a quicker round while working), all at once on the two cores. New
# inputs go to the build folder's corpus, never to the repository; the seeds, the regressions
# and the shared pictures are read only. A crash, a leak, a timeout or a broken check fails.
fuzz_seconds=${GLYPHCUT_FUZZ_SECONDS:-60}
fuzz() {
  local dir="$top/build-sanitize"
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
  export UBSAN_OPTIONS=print_stacktrace=1
  local target pids=() failed=0
  for target in run events decode; do
    local options=() inputs=("$top/fuzz/seeds/$target")
    [ -d "$top/fuzz/regressions/$target" ] && inputs+=("$top/fuzz/regressions/$target")
    if [ "$target" = run ]; then
      # A whole 16-colour screen is 112 KiB unpacked: longer pictures show nothing new.
      options+=(-max_len=131072)
      [ -d "$top/../shared/corpus/pcx" ] && inputs+=("$top/../shared/corpus/pcx")
    fi
    rm -rf "$dir/artifacts/$target"
    mkdir -p "$dir/corpus/$target" "$dir/artifacts/$target"
    # The slowest input known, 65535 lines of one byte in four planes, takes 0.3 s.
    "$dir/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target/" "${options[@]}" \
      "$dir/corpus/$target" "${inputs[@]}" >"$dir/$target.log" 2>&1 &
    pids+=($!)
  done
  local i=0
  for target in run events decode; do
    local log="$dir/$target.log"
    if ! wait "${pids[$i]}"; then
      failed=1
      tail -n 80 "$log" >&2
      echo "build.sh: fuzz_$target failed; its log is $log" >&2
      for artifact in "$dir/artifacts/$target"/*; do
        [ -e "$artifact" ] || continue
        echo "build.sh: the input is $artifact. To keep it as a regression fixture, which the" >&2
        echo "  tests then replay under the sanitizers, shrink it into fuzz/regressions/$target/:" >&2
        echo "  $dir/fuzz_$target -minimize_crash=1 -max_total_time=60 \\" >&2
        echo "    -exact_artifact_path=fuzz/regressions/$target/WHAT-IT-SHOWS $artifact" >&2
        echo "  (or copy it there as it is), then fix the fault and run ./build.sh test again." >&2
      done
    fi
    # The figures: executions, their rate, and the coverage reached (edges, features).
    local runs rate cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
    echo "build.sh: fuzz_$target, ${fuzz_seconds} s: ${runs:-?} executions, ${rate:-?}/s, ${cov:-no coverage}" >&2
    i=$((i + 1))
  done
  return "$failed"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    ensure_packages
    build build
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
  web)
    packages+=("${web_packages[@]}")
    ensure_packages
    build_web
    echo "build.sh: the page is in $top/build-web/page. Serve that folder with any static" >&2
    echo "  file server, e.g. python3 -m http.server -d build-web/page 8000, and open" >&2
    echo "  http://localhost:8000/ in a browser." >&2
    ;;
  test)
    if ! [[ $fuzz_seconds =~ ^[1-9][0-9]*$ ]]; then
      echo "build.sh: GLYPHCUT_FUZZ_SECONDS must be a whole number of seconds, not '$fuzz_seconds'" >&2
      exit 2
    fi
    packages+=("${web_packages[@]}")
    ensure_packages
    build build-test
    run_tests "$top/build-test"
    # As a packager may build it: without the window (no SDL2, no X11) and linked dynamically.
    # Only what differs there is built and run: the host's tests, which run the program, and
    # its installation.
    build build-headless --target test_host
    headless_tests
    # One clang build serves the sanitizer tests and the fuzz targets. At -O1 the fuzzers run
    # four times as fast as at -O0; the tests' own code stays at -O0 (tests/CMakeLists.txt).
    build build-sanitize
    run_tests "$top/build-sanitize"
    build_web
    test_web
    sources=()
    for d in src tests bench fuzz; do [ -d "$d" ] && sources+=("$d"); done
    find "${sources[@]}" -path '*/node_modules' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
    fuzz
    echo "build.sh: all tests passed" >&2
    ;;
  *)
    [ -n "$cmd" ] && echo "build.sh: unknown command '$cmd'" >&2
    # The usage is the comment at the top of this file.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
    exit 2
    ;;
esac
