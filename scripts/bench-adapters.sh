#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks tree and times the LADSPA and LV2 run() and the VST3
# process() per frame next to the core's render, in place and in a host's layout, pinned to one CPU
# (QUENVALE_BENCH_CPU, default the last), the fastest of several interleaved
# repetitions; writes the table to adapters/bench/figures.md. Further
# arguments go to Google Benchmark and replace the default repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-figures.sh
scripts/install-deps.sh test

cmake --preset benchmarks >/dev/null
cmake --build --preset benchmarks --parallel "$(nproc)" --target quenvale_adapter_bench
figures=adapters/bench/figures.md
cpu=${QUENVALE_BENCH_CPU:-$(($(nproc) - 1))}
if [ "$#" -eq 0 ]; then
  set -- --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05
fi
table=$(mktemp)
trap 'rm -f "$table"' EXIT
taskset -c "$cpu" build/benchmarks/adapters/bench/quenvale_adapter_bench --table="$table" "$@"
model=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
flags=$(grep -m 1 -o -w -E 'avx512bw|avx2' /proc/cpuinfo | sort -u | paste -sd ' ')
temporary=$(mktemp "$figures.XXXXXX")
{
  echo "# Plug-ins against the core"
  echo
  echo "Written by \`bash $0${*:+ $*}\` on $(date -u '+%Y-%m-%d %H:%M UTC'):"
  echo "${model:-unknown CPU} (${flags:-no AVX2}), pinned to CPU $cpu, $(uname -sm), $(tree_compiler build/benchmarks), Release."
  echo "Nanoseconds per frame, the fastest repetition. \"in place\": one buffer per channel"
  echo "for input and output; \"host\": separate input and output buffers, a new set for"
  echo "each of four periods in turn (the core renders four 16-bit blocks in turn)."
  echo "Timings on a shared machine move from run to run."
  echo
  cat "$table"
} >"$temporary"
finish_figures "$temporary" "$figures"
