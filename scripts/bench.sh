#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks tree, runs the render benchmarks pinned to one CPU
# (QUENVALE_BENCH_CPU, default the last) and writes their table to
# bench/figures.md (QUENVALE_FIGURES names another file); arguments go to
# Google Benchmark (for example --benchmark_repetitions=3, or
# --benchmark_filter=render/frames:1024, which writes only those rows).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-figures.sh
scripts/install-deps.sh test

cmake --preset benchmarks >/dev/null
targets=(sse2 avx2 avx512)
cmake --build --preset benchmarks --parallel "$(nproc)" --target "${targets[@]/#/quenvale_bench_}" \
  "${targets[@]/#/quenvale_short_blocks_}"
figures=${QUENVALE_FIGURES:-bench/figures.md}
BENCH_ARGUMENTS="$*"
temporary=$(start_figures "$figures" "Render benchmark, Linux x86-64" "$(tree_compiler build/benchmarks), Release")
trap 'rm -f "$temporary"' EXIT
# Each target through a core built for it alone, pinned to one CPU; a target
# this machine cannot run is named as not measured.
cpu=${QUENVALE_BENCH_CPU:-$(($(nproc) - 1))}
has() { grep -qw "$1" /proc/cpuinfo; }
for target in "${targets[@]}"; do
  case $target in
  sse2) name="SSE2 (the x86-64 baseline)" runs=true ;;
  avx2) name="AVX2" runs=$(has avx2 && echo true || echo false) ;;
  avx512) name="AVX-512 (F, BW, VL)" runs=$(has avx512f && has avx512bw && has avx512vl && echo true || echo false) ;;
  esac
  printf '\n## %s\n\n' "$name" >>"$temporary"
  if ! $runs; then
    echo "This machine has no $name: not measured." | tee -a "$temporary"
    continue
  fi
  taskset -c "$cpu" "build/benchmarks/bench/quenvale_bench_$target" --figures="$temporary" "$@"
  printf '\n### Short blocks\n\n' >>"$temporary"
  taskset -c "$cpu" "build/benchmarks/bench/quenvale_short_blocks_$target" --figures="$temporary"
done
finish_figures "$temporary" "$figures"
