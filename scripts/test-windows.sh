#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Quenvale.dll for 32-bit and for 64-bit Windows, checks their
# tables, bytes, import libraries and zips, and runs the behaviour suites
# against each under Wine (wine32 and wine64), headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

jobs=$(nproc)
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests --parallel "$jobs"
ctest --preset win32-tests --parallel "$jobs"
cmake --preset win64-tests >/dev/null
cmake --build --preset win64-tests --parallel "$jobs"
ctest --preset win64-tests --parallel "$jobs"
