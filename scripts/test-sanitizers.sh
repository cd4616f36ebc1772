#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every suite there, then builds the behaviour suites with ThreadSanitizer
# and runs the multi-threaded render tests. Any sanitizer report ends its test with an error.
# Usage: scripts/test-sanitizers.sh [address|thread]   (both when omitted)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

source scripts/sanitizer-options.sh

# The presets say which sanitizers, which targets and which tests.
address() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every suite (build/asan)"
  cmake --preset asan >/dev/null
  cmake --build --preset asan --parallel "$jobs"
  ctest --preset asan --parallel "$jobs"
}

thread() {
  echo "== ThreadSanitizer: multi-threaded render, built alone (build/tsan)"
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan --parallel "$jobs"
  ctest --preset tsan --parallel "$jobs"
}

case "${1:-both}" in
  address) address ;;
  thread) thread ;;
  both) address; thread ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
