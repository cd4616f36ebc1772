#!/bin/sh
# SPDX-License-Identifier: MIT
# An Ardour session, headless on the Dummy backend, at RATE, with the test
# file on a track of CHANNELS (1 or 2) and Quenvale inserted on it in FORMAT
# (LV2, LADSPA or VST3): the five parameters set, the delay stepped by
# automation at a known frame, the session exported while open, saved, closed,
# reopened and exported again.
#
# Ardour passes the values exactly, so each export is bit-exact: with the
# command's render before the step, and with the library's own render of the
# two spans, the delay lines carried across, throughout. What Ardour does on
# the way, and the checks say:
# - a 16-bit file, imported, becomes the session's 32-bit float, x / 32768,
#   exactly, and the plug-in rounds it back (float files in the session);
# - a VST3 plug-in is given each value normalised to 0..1, which its whole
#   steps round back to the value set (the bundle copied to ~/.vst3 and
#   scanned, as Ardour's window scans it);
# - a mono track feeds its one channel to both of the plug-in's inputs, which
#   is the command's own reading of a mono file (mono duplicated);
# - the plug-in's stereo output reaches the master bus through the track's
#   panner and both faders at unity, unchanged, and no latency is compensated
#   (the export starts at frame 0 of the file);
# - the automation is kept in beats, so the step lies on a beat (half a
#   second at the session's 120 bpm), where beats and samples agree exactly.
# Usage: ardour_session.sh TOOL CLI WORK FORMAT PLUGIN_FOLDER RATE CHANNELS
# (PLUGIN_FOLDER: the folder that holds the plug-in, as FORMAT's search path
# names it.)
tool=$1 cli=$2
# shellcheck source=../live/live_host.sh
. "$(dirname "$0")/../live/live_host.sh"
fresh_work "$3"
format=$4 rate=$6 channels=$7
here=$(cd "$(dirname "$0")" && pwd)
# Where Ardour looks for the plug-in in each format.
case $format in
  LV2) export LV2_PATH="$5:/usr/lib/lv2" ;;
  LADSPA) export LADSPA_PATH="$5" ;;
  # Ardour's VST3 path has no variable; its default holds ~/.vst3. A copy,
  # so that dating it leaves the build tree's bundle alone.
  VST3) mkdir -p "$HOME/.vst3" && cp -R "$5"/*.vst3 "$HOME/.vst3/" ;;
  *) fail "no way to load the plug-in as $format" ;;
esac
# shellcheck source=ardour_host.sh
. "$here/ardour_host.sh"
[ "$format" != VST3 ] || scan_vst3 "$HOME"/.vst3/*.vst3

frames=60000 step_frame=$((rate / 2))
parameters="7 3 64 96 51" step_index=0 step_value=90

# The export preset, in the private configuration folder; its format is one
# that Ardour ships.
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/export/float-wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
export_preset=$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/export/float-wav.preset")

# The input: the test signal, 16-bit at the session's rate, as stereo.raw
# whatever the track; a mono track gets its left channel, which the command
# and the reference both read as both channels.
s16="-t raw -r $rate -e signed-integer -b 16 -c 2"
"$tool" generate "$work/signal.raw" $frames 73
if [ "$channels" = 1 ]; then
  # shellcheck disable=SC2086
  sox -V1 $s16 "$work/signal.raw" "$work/in.wav" remix 1
  # shellcheck disable=SC2086
  sox -V1 "$work/in.wav" $s16 "$work/stereo.raw" remix 1 1
else
  # shellcheck disable=SC2086
  sox -V1 $s16 "$work/signal.raw" "$work/in.wav"
  cp "$work/signal.raw" "$work/stereo.raw"
fi

# Ardour names the session's folders after the folder it lies in.
session=quenvale session_dir=$work/quenvale
export SESSION_DIR="$session_dir" SESSION_NAME=$session RATE=$rate
TRACK_CHANNELS=$channels host create ardour7-lua "$here/create_session.lua"

# The import: each channel as a float source in the session's folder.
audio=$session_dir/interchange/$session/audiofiles
mkdir -p "$audio"
sources=""
for channel in $(seq "$channels"); do
  sox -V1 "$work/in.wav" -e floating-point -b 32 "$audio/in-$channel.wav" remix "$channel"
  sources="$sources $audio/in-$channel.wav"
done
# shellcheck disable=SC2086
/usr/bin/python3 "$here/add_file_regions.py" "$session_dir/$session.ardour" Track $frames $sources

FORMAT=$format PARAMETERS=$parameters STEP_PARAMETER=$step_index STEP_VALUE=$step_value \
  STEP_FRAME=$step_frame EXPORT_FILE="$work/open.wav" EXPORT_PRESET=$export_preset \
  host insert ardour7-lua "$here/insert_plugin.lua"
grep -q '<Processor [^>]*name="Quenvale' "$session_dir/$session.ardour" || fail "the saved session holds no Quenvale"
# Reopened in a process of its own. (ardour7-export, 7.3, is no help here:
# on a loaded machine some of its exports come out empty or with other
# samples, where the same export through the session's own export does not.)
EXPORT_FILE="$work/reopened.wav" EXPORT_PRESET=$export_preset host reopened ardour7-lua "$here/export_session.lua"

for export in open reopened; do
  shape=$(for field in -t -r -c -s -b -e; do soxi -V1 $field "$work/$export.wav"; done | tr '\n' ' ')
  [ "$shape" = "wav $rate 2 $frames 32 Floating Point PCM " ] ||
    fail "the $export export is $shape, not float WAV at $rate Hz, 2 channels, $frames frames"
  floats "$work/$export.wav" "$work/$export.f32"
done

# shellcheck disable=SC2086
set -- $parameters
expected command "$work/in.wav" --delay "$1" --threshold-gain "$2" --replacement-level "$3" --feedback "$4" --offset "$5"
# shellcheck disable=SC2086
"$tool" render-step "$work/stereo.raw" "$work/stepped.raw" "$step_frame" $step_index $step_value $parameters
# shellcheck disable=SC2086
sox -V1 $s16 "$work/stepped.raw" -t raw -e floating-point -b 32 "$work/stepped.f32"

# Two channels of 4-byte floats a frame.
before_step=$((step_frame * 8))
cmp -n $before_step "$work/command.f32" "$work/open.f32" ||
  fail "$format at $rate Hz: the export before the step differs from the command's render"
cmp "$work/stepped.f32" "$work/open.f32" ||
  fail "$format at $rate Hz: the export differs from the two spans rendered with the lines carried across"
if cmp -s "$work/command.f32" "$work/open.f32"; then
  fail "$format at $rate Hz: the automation's step changed nothing"
fi
cmp "$work/open.f32" "$work/reopened.f32" ||
  fail "$format at $rate Hz: the reopened session exports otherwise than before it was closed"
echo "Ardour, $format at $rate Hz on a $channels-channel track: exports bit-exact, before and after reopening"
