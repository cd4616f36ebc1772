#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks tree, runs the render benchmarks and writes their table
# to bench/figures.md (QUENVALE_FIGURES names another file); arguments go to
# Google Benchmark (for example --benchmark_repetitions=3, or
# --benchmark_filter=render/frames:1024, which writes only those rows).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-figures.sh
scripts/install-deps.sh test

cmake --preset benchmarks >/dev/null
cmake --build --preset benchmarks --parallel "$(nproc)" --target quenvale_bench
figures=${QUENVALE_FIGURES:-bench/figures.md}
BENCH_ARGUMENTS="$*"
temporary=$(start_figures "$figures" "Render benchmark, Linux x86-64" "$(tree_compiler build/benchmarks), Release")
trap 'rm -f "$temporary"' EXIT
build/benchmarks/bench/quenvale_bench --figures="$temporary" "$@"
finish_figures "$temporary" "$figures"
