#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a CTest run skipped a test on a machine where every test can run.
# Tests skip only for what a machine lacks: root for device nodes, a private
# mount namespace, a host that cannot start. As root, with mount namespaces
# and the hosts the test command installed, none of that is missing, so a
# skip there hides a fault. Usage: check-no-skips.sh CTEST_OUTPUT
set -euo pipefail
log=$1

skipped=$(awk '/^The following tests did not run:/ { on = 1; next } on && /^\t/ { print } on && !/^\t/ { on = 0 }' "$log")
[ -n "$skipped" ] || exit 0
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped, as this machine allows (not root, or no private mount namespace):"
  echo "$skipped"
  exit 0
fi
echo "skipped, although every test can run here (root, private mount namespaces):" >&2
echo "$skipped" >&2
exit 1
