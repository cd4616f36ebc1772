#!/bin/sh
# SPDX-License-Identifier: MIT
# The bundle as a user installs it, in ~/.vst3 (HOME a folder of the test's
# own), in Ardour: its VST3 scanner loads and indexes it (one class, our class
# ID, stereo in and out, no MIDI), and a headless session makes the plug-in
# and shows the five parameters with the core's ranges, whole steps and the
# shared defaults, the bypass as a toggle, and every preset.
# Usage: vst3_view.sh TOOL PRESET_LISTING BUNDLE WORK_DIR
tool=$1 listing=$2 bundle=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../live/live_host.sh
. "$here/../live/live_host.sh"
fresh_work "$4"
# shellcheck source=ardour_host.sh
. "$here/ardour_host.sh"
mkdir -p "$HOME/.vst3"
cp -R "$bundle" "$HOME/.vst3/"
scan_vst3 "$HOME/.vst3/$(basename "$bundle")"
cat "$work/scan-vst3.log"
grep -q 'Found Plugin: Quenvale' "$work/scan-vst3.log" || fail "the scanner found no plug-in"
cache=$(find "$XDG_CACHE_HOME" -name '*.v3i')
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
SESSION_DIR=$work/session PRESET_LABELS=$work/labels host lua ardour7-lua "$here/vst3_view.lua"
shown=$(grep -E '^(param|preset) ' "$work/lua.log") || { cat "$work/lua.log" >&2; fail "Ardour showed nothing"; }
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
