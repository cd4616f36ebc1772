#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Release tree and times the LADSPA and LV2 run() per frame next to
# the core's render, writing the table to adapters/bench/figures.md; further
# arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUENVALE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/release --parallel "$(nproc)" --target quenvale_adapter_bench
build/release/adapters/bench/quenvale_adapter_bench --table=adapters/bench/figures.md "$@"
echo "table written to adapters/bench/figures.md"
