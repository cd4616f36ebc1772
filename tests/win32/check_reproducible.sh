#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the DLL again from the same source in another directory and checks
# that the bytes are the same: no timestamp, no build path, a fixed image base.
# Usage: check_reproducible.sh SOURCE TOOLCHAIN BUILD_TYPE DLL WORK
set -eu
source=$1 toolchain=$2 build_type=$3 dll=$4 work=$5
rm -rf "$work"
cmake -S "$source" -B "$work/another-build-directory" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE="$build_type" -DQUENVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/another-build-directory" --target quenvale >/dev/null
rebuilt="$work/another-build-directory/bin/$(basename "$dll")"
if ! cmp "$dll" "$rebuilt"; then
  echo "two builds of the same source differ: $dll $rebuilt" >&2
  exit 1
fi
echo "rebuilt $(basename "$dll") is identical ($(wc -c <"$dll") bytes)"
