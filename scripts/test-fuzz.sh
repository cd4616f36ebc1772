#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the render fuzzer with clang and runs a bounded, reproducible session
# from the committed seed corpus. A result that differs from the reference
# model, a write into a guard zone or any sanitizer report fails it, and the
# input that did it is kept in build/fuzz/.
# Usage: scripts/test-fuzz.sh [RUNS]   (default 50000 inputs, about a minute)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50000}
build=build/fuzz
source scripts/sanitizer-options.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

# New inputs go to a scratch corpus, so the committed seeds stay as they are
# and every run starts from the same place.
rm -rf "$build/corpus" && mkdir -p "$build/corpus"
echo "== fuzzing plugin_render and plugin_cleanup: $runs inputs, seed 1"
log="$build/fuzz.log"
if "$build/fuzz/quenvale_render_fuzzer" -runs="$runs" -seed=1 -max_len=1024 -artifact_prefix="$build/" \
  "$build/corpus" fuzz/corpus >"$log" 2>&1; then
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
  echo "fuzz: $runs passed, 0 failed"
else
  tail -n 40 "$log"
  passed=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  echo "fuzz: ${passed:-0} passed, 1 failed (the failing input is in $build/, the log in $log)"
  exit 1
fi
