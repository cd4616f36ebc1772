#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and the native SSE2-only library, then times
# both on the same blocks, and the page in Chromium on a ten-minute file:
# ratios and times printed and written to web/bench/figures.md (or the file
# named last; --delays LIST times only those delays; with --long-files also
# on hour-long files).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web-test
# The timing program brings the SSE2-only library with it where the tree has one.
scripts/build-web-trees.sh quenvale_web_render_timing quenvale_web_files quenvale_cli
exec node web/bench/web_bench.js "$@"
