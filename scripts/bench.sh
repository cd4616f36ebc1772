#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Release tree and runs the render benchmarks; arguments go to
# Google Benchmark (for example --benchmark_filter=render/frames:1024).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUENVALE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/release --parallel "$(nproc)" --target quenvale_bench
exec build/release/bench/quenvale_bench "$@"
