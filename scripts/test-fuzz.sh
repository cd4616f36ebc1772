#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang and runs a bounded, reproducible session of
# each: the render's from the committed seed corpus, the command's input path
# from seeds that fuzz/make_input_seeds.py writes. A result that differs from
# the reference model, a write into a guard zone, a file and a pipe of the
# same bytes read differently, or any sanitizer report fails it, and the
# input that did it is kept in build/fuzz/.
# Usage: scripts/test-fuzz.sh [RUNS [INPUT_RUNS]]
#   (default 50000 inputs of each render fuzzer and 12000 of the input path's,
#   about a minute each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50000}
input_runs=${2:-12000}
build=build/fuzz
source scripts/sanitizer-options.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

# One session per target: the baseline, AVX-512 natively where this machine
# has it, and AVX-512 with its intrinsics emulated. New inputs go to a scratch
# corpus, so the committed seeds stay as they are and every run starts from
# the same place.
fuzz() { # fuzz TARGET RUNS WHAT SEEDS MAX_LEN
  local fuzzer=$build/fuzz/$1 corpus=$build/corpus-$1 log=$build/$1.log
  rm -rf "$corpus" && mkdir -p "$corpus"
  echo "== fuzzing $3 ($1): $2 inputs, seed 1"
  if "$fuzzer" -runs="$2" -seed=1 -max_len="$5" -artifact_prefix="$build/" "$corpus" "$4" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
    echo "fuzz ($1): $2 passed, 0 failed"
  else
    tail -n 40 "$log"
    passed=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    echo "fuzz ($1): ${passed:-0} passed, 1 failed (the failing input is in $build/, the log in $log)"
    exit 1
  fi
}
render="plugin_render and plugin_cleanup"
fuzz quenvale_render_fuzzer "$runs" "$render" fuzz/corpus 1024
if grep -qw avx512f /proc/cpuinfo && grep -qw avx512bw /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo; then
  fuzz quenvale_render_fuzzer_avx512 "$runs" "$render" fuzz/corpus 1024
else
  echo "fuzz: this machine has no AVX-512 (F, BW, VL): the AVX-512 target is fuzzed only emulated"
fi
fuzz quenvale_render_fuzzer_avx512_emulated "$runs" "$render" fuzz/corpus 1024
# Inputs up to 64 KiB: past the read-ahead of a file's start.
rm -rf "$build/input-seeds"
/usr/bin/python3 fuzz/make_input_seeds.py "$build/input-seeds" >/dev/null
fuzz quenvale_input_fuzzer "$input_runs" "the command's input path, as a file and as a pipe" "$build/input-seeds" 65536
