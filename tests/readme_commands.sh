#!/bin/sh
# SPDX-License-Identifier: MIT
# Every command in the README's sh blocks is run by a test, or is on the
# exemption list with its reason. A command counts as run when a test script
# holds it as a line of its own, as written (comments and runs of blanks
# aside); lines ending in a backslash are joined first. Exemptions that the
# README no longer holds fail too, so that the list stays short.
# Usage: readme_commands.sh README EXEMPTIONS TEST_FOLDER...
set -eu
readme=$1 exemptions=$2
shift 2

# Joined, comment-free, blank-normalised lines, one command a line.
commands() {
  awk '{ if (sub(/\\$/, "")) { held = held $0; next } $0 = held $0; held = ""
         sub(/(^|[ \t])#.*$/, ""); gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, "")
         if ($0 != "") print }'
}

readme_commands=$(awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on' "$readme" | commands)
# The list: a command, then its reason on the next line, indented.
exempt=$(grep -v '^#' "$exemptions" | grep -v '^[[:space:]]' | grep -v '^$' || true)
run_by_tests=$(for folder in "$@"; do cat "$folder"/*.sh; done | commands)

failed=0
while IFS= read -r command; do
  if printf '%s\n' "$run_by_tests" | grep -qxF -- "$command"; then continue; fi
  if printf '%s\n' "$exempt" | grep -qxF -- "$command"; then continue; fi
  echo "README command run by no test and not exempted: $command" >&2
  failed=1
done <<EOF_COMMANDS
$readme_commands
EOF_COMMANDS

while IFS= read -r command; do
  [ -n "$command" ] || continue
  printf '%s\n' "$readme_commands" | grep -qxF -- "$command" && continue
  echo "exempted, but not in the README: $command" >&2
  failed=1
done <<EOF_EXEMPT
$exempt
EOF_EXEMPT

[ "$failed" -eq 0 ] && echo "every README command is run by a test or exempted with its reason"
exit "$failed"
