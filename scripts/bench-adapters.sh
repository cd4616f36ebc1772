#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks tree and times the LADSPA and LV2 run() per frame next to
# the core's render, writing the table to adapters/bench/figures.md; further
# arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

cmake --preset benchmarks >/dev/null
cmake --build --preset benchmarks --parallel "$(nproc)" --target quenvale_adapter_bench
build/benchmarks/adapters/bench/quenvale_adapter_bench --table=adapters/bench/figures.md "$@"
echo "table written to adapters/bench/figures.md"
