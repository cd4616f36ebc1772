#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds TARGET... in the native tree, then the WebAssembly module and its npm
# package in the wasm preset's tree and the page's FLAC reader
# (build-flac-wasm.sh): what the page, the web tests, the web benchmark and
# the npm package take from them (the package needs no native TARGET). The
# native tree is release's, or the one that
# QUENVALE_NATIVE_PRESET names (the test command's, so that its objects are
# built once). One build of the two trees at a time: the web tests run the
# page's server and the benchmark side by side.
# Usage: scripts/build-web-trees.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build
exec {build_lock}>build/.web-build.lock
flock "$build_lock"
preset=${QUENVALE_NATIVE_PRESET:-release}
jobs=$(nproc)
if [ $# -gt 0 ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs" --target "$@" >/dev/null
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "$jobs" >/dev/null
scripts/build-flac-wasm.sh
