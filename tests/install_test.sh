#!/usr/bin/env bash
# cmake --install into a fresh folder: the programs, the manual page and the desktop entry in
# their usual places, the installed program running, and the manual page rendering cleanly.
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/glyphcut bin/glyphcut-window share/man/man1/glyphcut.1 \
  share/applications/glyphcut.desktop; do
  [ -e "$prefix/$file" ] || { echo "install_test: $file was not installed" >&2; exit 1; }
done
"$prefix/bin/glyphcut" --version | grep -q '^glyphcut ' ||
  { echo "install_test: the installed glyphcut does not run" >&2; exit 1; }
grep -q '^Exec=glyphcut %f$' "$prefix/share/applications/glyphcut.desktop" ||
  { echo "install_test: the desktop entry does not run glyphcut" >&2; exit 1; }
# groff's warnings about the page's own markup are errors here.
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/glyphcut.1" 2>&1)
[ -z "$warnings" ] || { echo "install_test: the manual page: $warnings" >&2; exit 1; }
text=$(groff -man -Tutf8 -P-cbou "$prefix/share/man/man1/glyphcut.1" 2>/dev/null)
for part in NAME SYNOPSIS OPTIONS "EXIT STATUS" "--sheet" "--to-png" "--view"; do
  grep -q -- "$part" <<<"$text" || { echo "install_test: the manual page lacks $part" >&2; exit 1; }
done
echo "install_test: installed and working in $prefix"
