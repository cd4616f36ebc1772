#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and the native SSE2-only library, then times
# both on the same blocks, and the page in Chromium on a ten-minute file:
# ratios and times printed and written to web/bench/figures.md (or the file
# named as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web-test
# One build of the two trees at a time: the web tests run this script and
# the benchmark's side by side.
mkdir -p build
exec {build_lock}>build/.web-build.lock
flock "$build_lock"

# The native tree: release, or the one named by QUENVALE_NATIVE_PRESET (the
# test command's, so that its objects are built once).
preset=${QUENVALE_NATIVE_PRESET:-release}
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
# The timing program brings the SSE2-only library with it where the tree has one.
cmake --build --preset "$preset" --parallel "$jobs" --target quenvale_web_render_timing quenvale_web_files quenvale_cli >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "$jobs" >/dev/null
exec {build_lock}>&-
exec node web/bench/web_bench.js "$@"
