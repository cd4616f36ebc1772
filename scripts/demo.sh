#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the library and runs the example host on a
# generated tone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo

cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DQUENVALE_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo --parallel "$(nproc)" >/dev/null
cmake --install build/demo --prefix build/demo/prefix >/dev/null
cmake -S examples -B build/demo/example -DCMAKE_PREFIX_PATH="$PWD/build/demo/prefix" >/dev/null
cmake --build build/demo/example >/dev/null
build/demo/example/quenvale-example
