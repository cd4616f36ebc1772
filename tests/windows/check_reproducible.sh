#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the DLL again from the same source in another directory and checks
# that the bytes are the same: no timestamp, no build path, a fixed image base.
# The other build is the PRESET's (win32 or win64: the DLL alone, Release, as
# the tested tree builds it). Usage: check_reproducible.sh SOURCE PRESET DLL WORK
set -eu
source=$1 preset=$2 dll=$3 work=$4
rm -rf "$work"
cmake -S "$source" --preset "$preset" -B "$work/another-build-directory" >/dev/null
cmake --build "$work/another-build-directory" --target quenvale >/dev/null
rebuilt="$work/another-build-directory/bin/$(basename "$dll")"
if ! cmp "$dll" "$rebuilt"; then
  echo "two builds of the same source differ: $dll $rebuilt" >&2
  exit 1
fi
echo "rebuilt $(basename "$dll") ($preset) is identical ($(wc -c <"$dll") bytes)"
