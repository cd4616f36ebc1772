#!/bin/sh
# SPDX-License-Identifier: MIT
# lv2_validate checks the bundle's Turtle against the LV2 vocabularies
# installed on the system (any error or warning fails), and its licence
# against LICENSE. Usage: lv2_validate.sh BUNDLE
set -eu
bundle=$1
status=0
report=$(lv2_validate "$bundle"/*.ttl 2>&1) || status=$?
echo "$report"
[ "$status" -eq 0 ] || { echo "lv2_validate exited with $status" >&2; exit 1; }
echo "$report" | grep -q '^Found 0 errors' || { echo "lv2_validate found errors" >&2; exit 1; }
if echo "$report" | grep -Ei '(error|warning):'; then
  echo "lv2_validate reported problems" >&2
  exit 1
fi

# The licence the plug-in declares, as RDF reads it, is the one LICENSE holds.
head -n 1 "$(dirname "$0")/../../LICENSE" | grep -qx 'MIT License' || { echo "LICENSE is not the MIT License" >&2; exit 1; }
license=$(sordi "$bundle/quenvale.ttl" | awk '$1 == "<urn:quenvale:quenvale>" && $2 == "<http://usefulinc.com/ns/doap#license>" { print $3 }')
[ "$license" = "<https://spdx.org/licenses/MIT>" ] || { echo "the plug-in declares the licence '$license'" >&2; exit 1; }
