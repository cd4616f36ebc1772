#!/bin/sh
# SPDX-License-Identifier: MIT
# lilv finds the bundle through LV2_PATH, and lv2info shows its ten ports:
# the controls with the core's ranges and the shared defaults, the bypass,
# stereo audio in port groups. Usage: lv2info.sh TOOL LV2_DIR
set -eu
tool=$1 lv2_dir=$2
report=$(LV2_PATH=$lv2_dir lv2info urn:quenvale:quenvale)
echo "$report"
fail() { echo "lv2info: $1" >&2; exit 1; }

# One line per port: symbol min max default, or symbol group designation.
ports=$(echo "$report" | awk '
  function flush() { if (symbol != "") print symbol, (group != "" ? group " " designation : min " " max " " dflt) }
  /^\tPort [0-9]+:/ { flush(); symbol = group = designation = min = max = dflt = "" }
  $1 == "Symbol:" { symbol = $2 }
  $1 == "Minimum:" { min = $2 + 0 }
  $1 == "Maximum:" { max = $2 + 0 }
  $1 == "Default:" { dflt = $2 + 0 }
  $1 == "Group:" { group = $2 }
  $1 == "Designation:" { designation = $2 }
  END { flush() }')
expected=$("$tool" ranges)
expected="$expected
enabled 0 1 1
in_l urn:quenvale:quenvale#in http://lv2plug.in/ns/ext/port-groups#left
in_r urn:quenvale:quenvale#in http://lv2plug.in/ns/ext/port-groups#right
out_l urn:quenvale:quenvale#out http://lv2plug.in/ns/ext/port-groups#left
out_r urn:quenvale:quenvale#out http://lv2plug.in/ns/ext/port-groups#right"
if [ "$ports" != "$expected" ]; then
  echo "ports as lv2info shows them:" >&2; echo "$ports" >&2
  echo "expected:" >&2; echo "$expected" >&2
  fail "ports differ"
fi
echo "$report" | grep -q 'Designation: http://lv2plug.in/ns/lv2core#enabled' || fail "enabled is not the bypass"
echo "$report" | grep -q 'Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable' || fail "not hard real-time capable"
