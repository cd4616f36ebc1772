#!/bin/sh
# SPDX-License-Identifier: MIT
# Every command in the sh blocks of the README, and of the docs beside the
# code that commands moved to, is run by a test, or is on the exemption list
# with its reason. A command counts as run when a test script holds it as a
# line of its own, as written (comments and runs of blanks aside); lines
# ending in a backslash are joined first. Exemptions that no doc holds any
# more fail too, so that the list stays short.
# Usage: readme_commands.sh EXEMPTIONS DOC... -- TEST_FOLDER_OR_SCRIPT...
set -eu
exemptions=$1
shift
docs=""
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  [ -f "$1" ] || { echo "no such doc: $1" >&2; exit 1; }
  docs="$docs$1
"
  shift
done
[ "$#" -gt 0 ] || { echo "usage: readme_commands.sh EXEMPTIONS DOC... -- TEST_FOLDER_OR_SCRIPT..." >&2; exit 2; }
shift

# Joined, comment-free, blank-normalised lines, one command a line.
commands() {
  awk '{ if (sub(/\\$/, "")) { held = held $0; next } $0 = held $0; held = ""
         sub(/(^|[ \t])#.*$/, ""); gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, "")
         if ($0 != "") print }'
}

# Each doc's commands, as "DOC<tab>COMMAND".
doc_commands=$(printf '%s' "$docs" | while IFS= read -r doc; do
  awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on' "$doc" | commands | awk -v doc="$doc" '{ print doc "\t" $0 }'
done)
all_commands=$(printf '%s\n' "$doc_commands" | cut -f 2-)
# The list: a command, then its reason on the next line, indented.
exempt=$(grep -v '^#' "$exemptions" | grep -v '^[[:space:]]' | grep -v '^$' || true)
run_by_tests=$(for folder in "$@"; do if [ -f "$folder" ]; then cat "$folder"; else cat "$folder"/*.sh; fi; done | commands)

failed=0
while IFS='	' read -r doc command; do
  [ -n "$command" ] || continue
  if printf '%s\n' "$run_by_tests" | grep -qxF -- "$command"; then continue; fi
  if printf '%s\n' "$exempt" | grep -qxF -- "$command"; then continue; fi
  echo "command in $doc run by no test and not exempted: $command" >&2
  failed=1
done <<EOF_COMMANDS
$doc_commands
EOF_COMMANDS

while IFS= read -r command; do
  [ -n "$command" ] || continue
  printf '%s\n' "$all_commands" | grep -qxF -- "$command" && continue
  echo "exempted, but in no doc: $command" >&2
  failed=1
done <<EOF_EXEMPT
$exempt
EOF_EXEMPT

[ "$failed" -eq 0 ] && echo "every command in the docs is run by a test or exempted with its reason"
exit "$failed"
