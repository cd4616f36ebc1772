#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual page renders without a warning at a fixed width, has the
# sections a manual page needs, documents exactly the options that --help
# lists, and gives the defaults that --params reports.
# Usage: check_manual.sh QUENVALE PAGE
set -eu
quenvale=$1 page=$2
fail() { echo "manual: $1" >&2; exit 1; }
MANWIDTH=80
export MANWIDTH

warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "warnings while rendering"; }
text=$(man --warnings -l "$page" 2>/dev/null | sed 's/.\x08//g')

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES FILES; do
  echo "$text" | grep -qx "$section" || fail "no section $section"
done

# Options as words: "-d", "--delay", also inside "-d,--delay".
options() { grep -oE -- '(^|[ ,(])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,(' | sort -u; }
in_help=$("$quenvale" --help | options)
in_page=$(echo "$text" | sed -n '/^OPTIONS$/,/^EXIT STATUS$/p' | options)
if [ "$in_help" != "$in_page" ]; then
  echo "--help lists:" >&2; echo "$in_help" >&2; echo "the manual lists:" >&2; echo "$in_page" >&2
  fail "the options differ"
fi

# --params: option, minimum, maximum, default.
"$quenvale" --params | tail -n +2 | while read -r option _ _ default _; do
  grep -A1 -F -- "$(echo "$option" | sed 's/-/\\-/g') " "$page" | grep -qF "(default $default)" ||
    fail "$option: the manual does not give the default $default"
done
echo "the manual renders cleanly and matches --help and --params"
