#!/bin/sh
# SPDX-License-Identifier: MIT
# The bundle as a user installs it, in ~/.vst3 (HOME a folder of the test's
# own), in Ardour: its VST3 scanner loads and indexes it (one class, our class
# ID, stereo in and out, no MIDI), and a headless session makes the plug-in
# and shows the five parameters with the core's ranges, whole steps and the
# shared defaults, the bypass as a toggle, and every preset.
# Usage: vst3_ardour.sh TOOL PRESET_LISTING BUNDLE WORK_DIR
set -eu
tool=$1 listing=$2 bundle=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  echo "Ardour is not installed (scripts/install-deps.sh test installs ardour)" >&2
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/home/.vst3"
fail() { echo "vst3_ardour: $1" >&2; exit 1; }
cp -R "$bundle" "$work/home/.vst3/"
installed=$work/home/.vst3/$(basename "$bundle")
# Ardour trusts the scanner's cache only when it is newer than the module, by
# whole seconds: a module copied within the second of its scan would count as
# changed since. Dated in the past, the copy is older than any scan.
find "$installed" -exec touch -d '2000-01-01 00:00:00' {} +

HOME=$work/home LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 60 "$scanner" -f -v "$installed" >"$work/scan" 2>&1 || { cat "$work/scan" >&2; fail "the scanner refused the bundle"; }
cat "$work/scan"
grep -q 'Found Plugin: Quenvale' "$work/scan" || fail "the scanner found no plug-in"
cache=$(find "$work/home" -name '*.v3i')
[ -n "$cache" ] && [ "$(echo "$cache" | wc -l)" -eq 1 ] || fail "the scanner wrote no one cache file"
info=$(grep '<VST3Info ' "$cache")
for field in 'uid="833E107C774A41B3A94C05C72432D74C"' 'name="Quenvale"' 'category="Fx|Distortion"' \
             'n_inputs="2"' 'n_outputs="2"' 'n_aux_inputs="0"' 'n_midi_inputs="0"' 'n_midi_outputs="0"'; do
  case "$info" in
    *"$field"*) ;;
    *) fail "the scanner's cache lacks $field: $info" ;;
  esac
done

# The labels are what follows each preset's name and five values.
"$listing" | cut -d' ' -f7- >"$work/labels"
HOME=$work/home SESSION_DIR=$work/session PRESET_LABELS=$work/labels \
  timeout 120 ardour7-lua "$here/vst3_ardour.lua" >"$work/lua" 2>&1 || { cat "$work/lua" >&2; fail "ardour7-lua failed"; }
shown=$(grep -E '^(param|preset) ' "$work/lua") || { cat "$work/lua" >&2; fail "Ardour showed nothing"; }
expected=$("$tool" ranges | awk '{ print "param", NR - 1, $2, $3, $4, "true false" }')
expected="$expected
param 5 0 1 0 false true
$(sed 's/^\(.*\)$/preset \1 true/' "$work/labels")"
if [ "$shown" != "$expected" ]; then
  echo "Ardour shows:" >&2; echo "$shown" >&2
  echo "expected:" >&2; echo "$expected" >&2
  fail "Ardour's view of the plug-in differs"
fi
echo "$shown"
rm -rf "$work"
