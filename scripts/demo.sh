#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the library and the quenvale command, and
# runs the effect on the command's built-in material.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" >/dev/null
build/release/cli/quenvale --demo build/demo-output
echo "listen to both WAV files and open demo.png in build/demo-output"
