#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The render's timings as the 32-bit Windows build runs them, under Wine: the
# win32-tests preset's Quenvale.dll driven by a std::chrono harness of the same
# build, and the table written to bench/figures-windows.md (QUENVALE_FIGURES
# names another file).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-figures.sh
scripts/install-deps.sh windows

cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests --parallel "$(nproc)" --target quenvale_chrono_bench
figures=${QUENVALE_FIGURES:-bench/figures-windows.md}
temporary=$(start_figures "$figures" "Render benchmark, 32-bit Windows DLL under Wine" \
  "$(tree_compiler build/win32-tests), Release, SSE2")
trap 'rm -f "$temporary"' EXIT
cmake/run-under-wine.sh win32 "$PWD/build/win32-tests/wine" build/win32-tests/bin/quenvale_chrono_bench.exe \
  --figures="$(realpath "$temporary")"
finish_figures "$temporary" "$figures"
