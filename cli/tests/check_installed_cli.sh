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
echo "installed quenvale finds the installed library"
