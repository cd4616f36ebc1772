#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual page renders without a warning at a fixed width, has the
# sections a manual page needs, documents exactly the options that --help
# lists, each short option beside the long one that --help pairs it with,
# gives the defaults that --params reports and lists the presets that
# --presets lists.
# Usage: check_manual.sh QUENVALE PAGE
set -eu
quenvale=$1 page=$2
fail() { echo "manual: $1" >&2; exit 1; }
MANWIDTH=80
export MANWIDTH

warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "warnings while rendering"; }
text=$(man --warnings -l "$page" 2>/dev/null | sed 's/.\x08//g')

for section in NAME SYNOPSIS DESCRIPTION OPTIONS PRESETS "EXIT STATUS" EXAMPLES FILES; do
  echo "$text" | grep -qx "$section" || fail "no section $section"
done
# section NAME: the rendered section's lines, up to the next heading.
section() { echo "$text" | awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on'; }

# Options as words: "-d", "--delay", also inside "-d,--delay".
options() { grep -oE -- '(^|[ ,(])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,(' | sort -u; }
# Short and long option given together: "-d --delay" from "-d,--delay" or "-d, --delay".
pairs() { grep -oE -- '(^|[ (])-[a-zA-Z], ?--[a-zA-Z][a-zA-Z-]*' | tr -d ' ,(' | sed 's/--/ --/' | sort -u; }
help=$("$quenvale" --help)
for listing in options pairs; do
  in_help=$(echo "$help" | "$listing")
  in_page=$(section OPTIONS | "$listing")
  if [ "$in_help" != "$in_page" ]; then
    echo "--help lists:" >&2; echo "$in_help" >&2; echo "the manual lists:" >&2; echo "$in_page" >&2
    fail "the $listing differ"
  fi
done

# --params: option, minimum, maximum, default.
"$quenvale" --params | tail -n +2 | while read -r option _ _ default _; do
  grep -A1 -F -- "$(echo "$option" | sed 's/-/\\-/g') " "$page" | grep -qF "(default $default)" ||
    fail "$option: the manual does not give the default $default"
done

# --presets: the name first on each line after the heading.
"$quenvale" --presets | tail -n +2 | while read -r name _; do
  section PRESETS | grep -qE -- "^ +$name( |$)" || fail "the preset $name is not in PRESETS"
done
echo "the manual renders cleanly and matches --help, --params and --presets"
