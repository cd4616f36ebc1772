#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a CTest run skipped a test on a machine where every test can run.
# Tests skip only for what a machine lacks: root for device nodes, a private
# mount namespace, a host that cannot start, a CPU feature that a target
# needs. As root, with mount namespaces and the hosts the test command
# installed, only the CPU can still be missing something, and the tests that
# skip for it carry the label missing-cpu-feature (the tree was configured on
# a CPU without it); any other skip there hides a fault.
# Usage: check-no-skips.sh CTEST_OUTPUT BUILD_TREE
set -euo pipefail
log=$1 tree=$2

skipped=$(awk '/^The following tests did not run:/ { on = 1; next } on && /^\t/ { print } on && !/^\t/ { on = 0 }' "$log")
[ -n "$skipped" ] || exit 0
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped, as this machine allows (not root, or no private mount namespace):"
  echo "$skipped"
  exit 0
fi
# "Test #493: avx512.render_paths" for each test that this CPU cannot run.
cpu_lacks=$(ctest --test-dir "$tree" -N -L '^missing-cpu-feature$' | sed -n 's/^ *Test *#[0-9]*: //p')
unexplained=$(printf '%s\n' "$skipped" | while read -r _ _ name _; do
  printf '%s\n' "$cpu_lacks" | grep -qxF -- "$name" || printf '%s\n' "$name"
done)
if [ -z "$unexplained" ]; then
  echo "skipped, as this CPU allows (it lacks what these targets need):"
  echo "$skipped"
  exit 0
fi
echo "skipped, although every test can run here (root, private mount namespaces):" >&2
echo "$unexplained" >&2
exit 1
