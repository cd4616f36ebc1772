#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The render's timings as a 32-bit Windows build runs them, under Wine: the
# library source, the frame-by-frame loop and a std::chrono harness, built
# with the mingw-w64 i686 cross compiler for any SSE2 CPU into one static
# executable. Needs g++-mingw-w64-i686 and wine with 32-bit support.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=i686-w64-mingw32-g++-posix
for tool in "$cxx" wine; do
  command -v "$tool" >/dev/null || { echo "$0: $tool not found (packages g++-mingw-w64-i686, wine, wine32)" >&2; exit 1; }
done

out=build/bench-windows
mkdir -p "$out"
flags=(-std=c++20 -O3 -msse2 -Iinclude)
"$cxx" "${flags[@]}" -fno-tree-loop-distribute-patterns -c src/plugin.cpp -o "$out/plugin.o"
"$cxx" "${flags[@]}" -static -o "$out/quenvale-timing.exe" "$out/plugin.o" \
  bench/chrono_timing.cpp bench/workload.cpp bench/ratio_table.cpp bench/frame_by_frame_render.cpp
WINEDEBUG=-all wine "$out/quenvale-timing.exe"
