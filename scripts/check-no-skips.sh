#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a CTest run skipped a test on a machine where every test can run.
# Tests skip only for what a machine lacks: root for device nodes, a private
# mount namespace, a host that cannot start, a CPU without an instruction set
# the library has a target for. As root, with mount namespaces and the hosts
# the test command installed, only the last can be missing, so any other skip
# there hides a fault. Usage: check-no-skips.sh CTEST_OUTPUT BUILD_DIR
set -euo pipefail
log=$1
build=$2

skipped=$(awk '/^The following tests did not run:/ { on = 1; next } on && /^\t/ { print } on && !/^\t/ { on = 0 }' "$log")
[ -n "$skipped" ] || exit 0
# Tests labelled cpu-target stand for a CPU target this machine does not have.
cpu_targets=$(ctest --test-dir "$build" -N -L cpu-target | sed -n 's/^ *Test *#[0-9]*: //p')
unexplained=$(printf '%s\n' "$skipped" | while IFS= read -r line; do
  name=$(printf '%s\n' "$line" | sed 's/^[[:space:]]*[0-9]* - \([^ ]*\).*/\1/')
  if printf '%s\n' "$cpu_targets" | grep -qxF "$name"; then
    echo "skipped, as this CPU lacks its target: $name" >&2
  else
    printf '%s\n' "$line"
  fi
done)
[ -n "$unexplained" ] || exit 0
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped, as this machine allows (not root, or no private mount namespace):"
  echo "$unexplained"
  exit 0
fi
echo "skipped, although every test can run here (root, private mount namespaces):" >&2
echo "$unexplained" >&2
exit 1
