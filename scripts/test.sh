#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs the whole test suite,
# printing how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# The web and Python stages serve, time and test the test tree's native
# build instead of building a Release tree of their own.
export QUENVALE_NATIVE_PRESET=tests

# stage NAME COMMAND...: runs COMMAND and prints NAME with its time.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== stage $name: $((SECONDS - start)) s"
}

release_suites() {
  cmake --preset tests >/dev/null
  cmake --build --preset tests --parallel "$jobs"
  ctest --preset tests --parallel "$jobs" | tee build/tests/ctest.log
  bash scripts/check-no-skips.sh build/tests/ctest.log build/tests
}

# Everything any stage needs, first: the Release suites configure every
# preset, the Windows and WebAssembly ones among them. Lint next, since it
# needs no build and finds its faults in a few minutes.
stage installs scripts/install-deps.sh test
stage lint bash scripts/lint.sh
stage "Release suites" release_suites
stage sanitizers bash scripts/test-sanitizers.sh
stage fuzzing bash scripts/test-fuzz.sh
stage windows bash scripts/test-windows.sh
stage web bash scripts/test-web.sh
stage python bash scripts/test-python.sh
stage packages bash scripts/test-packages.sh
