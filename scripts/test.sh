#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUENVALE_BUILD_TESTS=ON -DQUENVALE_BUILD_BENCHMARKS=ON \
  -DQUENVALE_BUILD_PYTHON=ON >/dev/null
cmake --build build/release --parallel "$jobs"
ctest --test-dir build/release --output-on-failure --parallel "$jobs" | tee build/release/ctest.log
bash scripts/check-no-skips.sh build/release/ctest.log build/release
bash scripts/test-sanitizers.sh
bash scripts/test-fuzz.sh
bash scripts/test-win32.sh
bash scripts/test-web.sh
bash scripts/test-python.sh
