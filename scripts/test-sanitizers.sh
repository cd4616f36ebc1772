#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every suite there, then builds with ThreadSanitizer what the
# multi-threaded tests run (the render's, the file library's batches, the
# Python module's) and runs them. Any sanitizer report ends its test with an error.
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
  echo "== ThreadSanitizer: the Python module's threads (build/tsan)"
  # Debian's python3 is not instrumented, but its GIL is a pthread mutex that
  # the preloaded runtime sees, so the module's threads and locks are checked.
  # --capture=sys leaves the sanitizer's report on stderr. The corpus whose
  # threads cannot start runs a child under a stack limit past what memory
  # holds, which moves the address space's layout where the sanitizer cannot
  # map its shadow; it starts no thread to check, and the python stage runs it.
  QUENVALE_BUILD_DIR=build/tsan LD_PRELOAD="$(gcc -print-file-name=libtsan.so)" timeout 1200 \
    /usr/bin/python3 -m pytest --capture=sys -p no:cacheprovider -q \
    -k 'not test_corpus_whose_threads_cannot_start_is_refused_clearly' \
    python/tests/test_batch.py python/tests/test_files.py python/tests/test_process.py
}

case "${1:-both}" in
  address) address ;;
  thread) thread ;;
  both) address; thread ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
