#!/bin/sh
# SPDX-License-Identifier: MIT
# analyseplugin loads the LADSPA plug-in and lists it as built: label, hard
# real-time, the five integer controls with the core's ranges and the
# defaults the README names, stereo audio.
# Usage: analyseplugin.sh OBJECT TOOL
set -eu
object=$1 tool=$2
report=$(analyseplugin "$object")
echo "$report"
fail() { echo "analyseplugin: $1" >&2; exit 1; }
echo "$report" | grep -q 'Plugin Label: "quenvale"' || fail "no plug-in labelled quenvale"
echo "$report" | grep -q 'Environment: Normal or Hard Real-Time' || fail "not hard real-time capable"
echo "$report" | grep -q 'Must Run Real-Time: No' || fail "claims it must run real-time"

# The controls in order, each "Name" input, control, MIN to MAX, default ..., integer.
ports=$(echo "$report" | sed -n 's/^[^"]*"\([^"]*\)" \(.*\)$/\1|\2/p')
expected_audio='Input left|input, audio
Input right|input, audio
Output left|output, audio
Output right|output, audio'
[ "$(echo "$ports" | tail -n 4)" = "$expected_audio" ] || fail "audio ports are not stereo in, stereo out"
[ "$(echo "$ports" | wc -l)" -eq 9 ] || fail "expected nine ports"
"$tool" ranges | {
  index=1
  while read -r symbol min max default; do
    line=$(echo "$ports" | sed -n "${index}p")
    case "$line" in
      *"|input, control, $min to $max, default "*", integer") ;;
      *) fail "control $index ($symbol, $min..$max, default $default) shows as: $line" ;;
    esac
    index=$((index + 1))
  done
}

# The defaults a host reads from the hints, as the README lists them: the
# format's points of each range, not yet rounded.
defaults=$(echo "$ports" | head -n 5 | sed 's/.*, default \([^,]*\), integer$/\1/' | tr '\n' ' ')
[ "$defaults" = "23.25 1 1 31.75 50 " ] || fail "the defaults show as: $defaults"

# The maker and the copyright name LICENSE's holder and its licence.
holder=$(sed -n 's/^Copyright (c) [0-9]* //p' "$(dirname "$0")/../../LICENSE")
[ -n "$holder" ] || fail "LICENSE names no copyright holder"
echo "$report" | grep -qF "Maker: \"$holder\"" || fail "the maker is not $holder"
echo "$report" | grep -F "Copyright: " | grep -F "$holder" | grep -q 'MIT' ||
  fail "the copyright field does not name $holder and the MIT License"
