#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Quenvale.dll for 32-bit Windows, checks its tables and bytes, and
# runs the behaviour suites against it under Wine, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh win32

jobs=$(nproc)
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests --parallel "$jobs"
ctest --preset win32-tests --parallel "$jobs"
