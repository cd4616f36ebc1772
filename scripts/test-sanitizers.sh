#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every suite there, then builds it with ThreadSanitizer and runs the
# multi-threaded render tests. Any sanitizer report ends its test with an error.
# Usage: scripts/test-sanitizers.sh [address|thread]   (both when omitted)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

source scripts/sanitizer-options.sh

# configure NAME SANITIZERS [OPTION...]: a RelWithDebInfo tree in build/NAME,
# benchmarks off (their timings mean nothing under a sanitizer).
configure() {
  cmake -S . -B "build/$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVALE_SANITIZE="$2" \
    -DQUENVALE_BUILD_TESTS=ON -DQUENVALE_BUILD_BENCHMARKS=OFF "${@:3}" --no-warn-unused-cli >/dev/null
  cmake --build "build/$1" --parallel "$jobs"
}

address() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every suite (build/asan)"
  # float-cast-overflow is not part of GCC's "undefined": it catches a float
  # outside int16_t's range (or NaN) converted to a sample.
  configure asan "address;undefined;float-cast-overflow"
  # external-host tests run programs that are not ours and not instrumented;
  # benchmark tests time code that the sanitizers slow down many times over.
  ctest --test-dir build/asan --output-on-failure --parallel "$jobs" -LE 'external-host|benchmark' --no-tests=error
}

thread() {
  echo "== ThreadSanitizer: multi-threaded render (build/tsan)"
  configure tsan thread -DQUENVALE_BUILD_PYTHON=ON
  ctest --test-dir build/tsan --output-on-failure --parallel "$jobs" -R 'Concurrency' --no-tests=error
  echo "== ThreadSanitizer: the Python module's threads (build/tsan)"
  # Debian's python3 is not instrumented, but its GIL is a pthread mutex that
  # the preloaded runtime sees, so the module's threads and locks are checked.
  # --capture=sys leaves the sanitizer's report on stderr.
  QUENVALE_BUILD_DIR=build/tsan LD_PRELOAD="$(gcc -print-file-name=libtsan.so)" timeout 1200 \
    /usr/bin/python3 -m pytest --capture=sys -p no:cacheprovider -q \
    python/tests/test_batch.py python/tests/test_files.py python/tests/test_process.py
}

case "${1:-both}" in
  address) address ;;
  thread) thread ;;
  both) address; thread ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
