#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and packs web/module as the npm package
# quenvale (the wrapper, its types, the AudioWorklet processor and the
# module): build/npm/quenvale-VERSION.tgz, or the same name in FOLDER. Prints
# the tarball's path.
# Usage: scripts/npm-pack.sh [FOLDER]
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
out=${1:-build/npm}
[[ "$out" = /* || -z "${1:-}" ]] || out="$caller/$out"
[ $# -le 1 ] || { echo "usage: $0 [FOLDER]" >&2; exit 2; }

scripts/install-deps.sh npm
scripts/build-web-trees.sh
mkdir -p "$out"
# npm pack prints the tarball's name, after its notices on stderr.
name=$(npm pack --silent --pack-destination "$out" ./build/wasm/npm/quenvale)
echo "$(cd "$out" && pwd)/$name"
