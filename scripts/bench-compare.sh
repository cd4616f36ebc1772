#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares the render's timings of two builds: runs their benchmarks in turn,
# REPETITIONS times each (the order alternating), pinned to one CPU, and
# prints per row the fastest time of each build and the change, marking rows
# that are more than 5 % slower. Exits 1 if any is.
# Usage: scripts/bench-compare.sh BEFORE_BENCH AFTER_BENCH [REPETITIONS [CPU]]
#   e.g. scripts/bench-compare.sh ../old/build/benchmarks/bench/quenvale_bench build/benchmarks/bench/quenvale_bench 9
# QUENVALE_BENCH_ARGS adds Google Benchmark arguments (default: the render
# rows only, 0.3 s each).
set -euo pipefail
before=$1 after=$2 repetitions=${3:-9} cpu=${4:-$(($(nproc) - 1))}
read -r -a extra <<<"${QUENVALE_BENCH_ARGS:---benchmark_filter=^render/ --benchmark_min_time=0.3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The ratio table's rows: frames, delay, render ns.
run() {
  taskset -c "$cpu" "$1" "${extra[@]}" 2>/dev/null | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && NF >= 5 {print $1, $2, $3}'
}

for ((i = 1; i <= repetitions; i++)); do
  if ((i % 2)); then order=(before after); else order=(after before); fi
  for which in "${order[@]}"; do
    if [ "$which" = before ]; then run "$before" >>"$work/before"; else run "$after" >>"$work/after"; fi
  done
  echo "repetition $i of $repetitions done" >&2
done

echo "| frames | delay | before ns | after ns | change |"
echo "|-------:|------:|----------:|---------:|-------:|"
awk '
  FNR == NR { key = $1 " " $2; if (!(key in b) || $3 < b[key]) b[key] = $3; next }
  { key = $1 " " $2; if (!(key in a) || $3 < a[key]) a[key] = $3 }
  END {
    slower = 0
    for (key in b) {
      if (!(key in a)) continue
      split(key, k, " ")
      change = (a[key] - b[key]) / b[key] * 100
      mark = change > 5 ? " (slower)" : ""
      if (change > 5) slower = 1
      printf "| %d | %d | %.3f | %.3f | %+.1f %%%s |\n", k[1], k[2], b[key], a[key], change, mark
    }
    exit slower
  }' "$work/before" "$work/after" | sort -t'|' -k2,2n -k3,3n
