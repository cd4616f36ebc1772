#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and runs the installed quenvale,
# which must find the installed library on its own.
set -eu
build=$1 work=$2
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/quenvale" --params | grep -q -- "--delay"
"$work/prefix/bin/quenvale" --demo "$work/demo" >/dev/null
for file in demo-in.wav demo-out.wav demo.png; do
  test -s "$work/demo/$file" || { echo "missing $work/demo/$file" >&2; exit 1; }
done

# The installed command looks only where the install put the library, not
# where a build tree keeps it (the tree's top, above the command's folder).
library=$(find "$work/prefix/lib" -name 'libquenvale.so.1')
mv "$library" "$work/prefix/"
if "$work/prefix/bin/quenvale" --params >/dev/null 2>"$work/error"; then
  echo "the installed quenvale loaded a library from a build tree's place" >&2; exit 1
fi
grep -q "cannot find libquenvale.so.1" "$work/error" || { cat "$work/error" >&2; exit 1; }
echo "installed quenvale finds the installed library, and only that"
