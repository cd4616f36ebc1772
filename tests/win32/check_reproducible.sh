#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the DLL again from the same source in another directory and checks
# that the bytes are the same: no timestamp, no build path, a fixed image base.
# The other build is the win32 preset's (the DLL alone, Release, as the tested
# tree builds it). Usage: check_reproducible.sh SOURCE DLL WORK
set -eu
source=$1 dll=$2 work=$3
rm -rf "$work"
cmake -S "$source" --preset win32 -B "$work/another-build-directory" >/dev/null
cmake --build "$work/another-build-directory" --target quenvale >/dev/null
rebuilt="$work/another-build-directory/bin/$(basename "$dll")"
if ! cmp "$dll" "$rebuilt"; then
  echo "two builds of the same source differ: $dll $rebuilt" >&2
  exit 1
fi
echo "rebuilt $(basename "$dll") is identical ($(wc -c <"$dll") bytes)"
