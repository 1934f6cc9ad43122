#!/usr/bin/env bash
# cmake --install into a fresh folder: glyphcut in bin/, its window program as a helper in
# libexec/glyphcut/, the manual page and the desktop entry in their usual places; the installed
# glyphcut running, and handing a window over to the installed helper on an X server of this
# test's own (Xvfb); the manual page rendering cleanly. A build without the window installs no
# helper, and its glyphcut says so when a window is asked for.
#   tests/install_test.sh BUILD_DIR window|headless
set -euo pipefail
build=$1
kind=${2:-window}
samples=$(cd "$(dirname "$0")/../samples" && pwd)
prefix=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/glyphcut share/man/man1/glyphcut.1 share/applications/glyphcut.desktop; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
"$prefix/bin/glyphcut" --version | grep -q '^glyphcut ' || fail "the installed glyphcut does not run"
grep -q '^Exec=glyphcut %f$' "$prefix/share/applications/glyphcut.desktop" ||
  fail "the desktop entry does not run glyphcut"
# Taskbars tie the window to the entry by its class, which the window program sets to this.
grep -q '^StartupWMClass=glyphcut$' "$prefix/share/applications/glyphcut.desktop" ||
  fail "the desktop entry does not name the window's class, glyphcut"

work="$prefix/work"
mkdir "$work"
cp "$samples/ROSE.PCX" "$work/"
if [ "$kind" = headless ]; then
  found=$(find "$prefix" -name glyphcut-window)
  [ -z "$found" ] || fail "a build without the window installed ${found#"$prefix/"}"
  status=0
  (cd "$work" && DISPLAY=:0 "$prefix/bin/glyphcut" --window --select 0,0,7,7 ROSE) \
    >/dev/null 2>"$prefix/err" || status=$?
  if [ "$status" -ne 2 ] || ! grep -q 'built without a window' "$prefix/err"; then
    fail "glyphcut --window in a build without the window: status $status, $(cat "$prefix/err")"
  fi
else
  [ -x "$prefix/libexec/glyphcut/glyphcut-window" ] ||
    fail "libexec/glyphcut/glyphcut-window was not installed"
  [ ! -e "$prefix/bin/glyphcut-window" ] ||
    fail "bin/glyphcut-window was installed: the helper belongs in libexec/glyphcut/ only"

  # An X server of our own, on the first free display, which Xvfb writes once it takes clients.
  command -v Xvfb >/dev/null ||
    fail "cannot start an X server for the window: Xvfb is not installed (Debian: xvfb)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$prefix/display" \
    2>"$prefix/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$prefix/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^[0-9][0-9]*$' "$prefix/display" ||
    fail "cannot start an X server for the window: Xvfb gave no display number: $(cat "$prefix/xvfb.log")"
  display=:$(cat "$prefix/display")

  # The installed glyphcut hands the process over to the installed helper, which plays the box
  # in its window and writes the same icon as a headless run.
  status=0
  (cd "$work" && env -u WAYLAND_DISPLAY DISPLAY="$display" timeout 120 \
    "$prefix/bin/glyphcut" --window --select 0,0,7,7 ROSE) >/dev/null 2>"$prefix/err" || status=$?
  [ "$status" -eq 0 ] || fail "the installed glyphcut --window: status $status, $(cat "$prefix/err")"
  [ -s "$work/ROSE.ICN" ] || fail "the installed glyphcut --window wrote no icon"
  mkdir "$work/headless"
  cp "$samples/ROSE.PCX" "$work/headless/"
  (cd "$work/headless" && "$prefix/bin/glyphcut" --headless --select 0,0,7,7 ROSE) \
    >/dev/null 2>&1 || fail "the installed glyphcut --headless failed"
  cmp -s "$work/ROSE.ICN" "$work/headless/ROSE.ICN" ||
    fail "the icon cut in the window differs from the headless one"
fi

# groff's warnings about the page's own markup are errors here.
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/glyphcut.1" 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"
text=$(groff -man -Tutf8 -P-cbou "$prefix/share/man/man1/glyphcut.1" 2>/dev/null)
for part in NAME SYNOPSIS OPTIONS KEYS "EXIT STATUS" "--sheet" "--find-boxes" "--to-png" "--to-pcx" \
  "--view" "--over" "--to-source" "--mask" "--lang"; do
  grep -q -- "$part" <<<"$text" || fail "the manual page lacks $part"
done
# Every key that --help names, the manual page's KEYS and the README's table of keys name too.
man_keys=$(sed -n '/^KEYS$/,/^EXIT STATUS$/p' <<<"$text")
readme_keys=$(sed -n '/^| key | in the window |$/,/^$/p' "$(dirname "$0")/../README.md")
help_keys=$("$prefix/bin/glyphcut" --help | sed -n '/^Keys in the window/,/^[^ ]/p' |
  sed -En 's/^  ([^ ]+( [^ ]+)*) {2,}.*/\1/p' | sed 's/, /\n/g')
[ -n "$help_keys" ] || fail "--help names no keys"
while read -r key; do
  grep -qw -- "$key" <<<"$man_keys" || fail "the manual page's KEYS do not name $key"
  grep -qw -- "$key" <<<"$readme_keys" || fail "the README's table of keys does not name $key"
done <<<"$help_keys"
echo "install_test: installed and working ($kind) in $prefix"
