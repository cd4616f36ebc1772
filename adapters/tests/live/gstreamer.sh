#!/bin/sh
# SPDX-License-Identifier: MIT
# gst-launch-1.0 runs the LV2 and LADSPA elements between audioconvert
# elements that neither dither nor shape noise. Without properties they render
# with the plug-in's defaults (not bypassed; the LADSPA element's are the
# hints' values truncated to integers, 23 1 1 31 50, as the README says);
# with all five set they are bit-exact with the command. Usage: gstreamer.sh TOOL CLI LADSPA_DIR LV2_DIR WORK
tool=$1 cli=$2
# shellcheck source=live_host.sh
. "$(dirname "$0")/live_host.sh"
export LADSPA_PATH=$3 LV2_PATH=$4
fresh_work "$5"
export GST_REGISTRY="$work/registry.bin"
command -v gst-launch-1.0 >/dev/null || skip "gst-launch-1.0 is not installed"
lv2="urn-quenvale-quenvale"
ladspa="ladspa-quenvale-ladspa-so-quenvale"
for element in $lv2 $ladspa; do
  gst-inspect-1.0 "$element" >/dev/null 2>&1 || skip "GStreamer has no $element element (gstreamer1.0-plugins-bad)"
done
signal_wav in 20000 52 0

# run ELEMENT [PROPERTY=VALUE...]: the element's output as out.f32.
run() {
  rm -f "$work/out.wav"
  convert="audioconvert dithering=none noise-shaping=none"
  # shellcheck disable=SC2086
  timeout 60 gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! $convert ! "$@" ! $convert ! \
    audio/x-raw,format=F32LE ! wavenc ! filesink location="$work/out.wav" || fail "gst-launch-1.0 with $*"
  floats "$work/out.wav" "$work/out.f32"
}

# default ELEMENT PROPERTY: the default gst-inspect-1.0 states.
default() { gst-inspect-1.0 "$1" | sed -n "/^  $2 /,/Default:/s/.*Default: \([0-9]*\).*/\1/p"; }

# With no properties: the LV2 element takes the bundle's defaults, which are
# the command's; the LADSPA element the nearest its hints express.
run $lv2
expected want "$work/in.wav"
cmp "$work/want.f32" "$work/out.f32" || fail "$lv2 without properties does not render the defaults"
[ "$(gst-inspect-1.0 $lv2 | sed -n '/^  enabled /,/Default:/s/.*Default: \([0-9]*\).*/\1/p')" = 1 ] ||
  fail "$lv2 does not default to enabled"
defaults=""
for property in delay threshold-gain replacement-level feedback offset; do
  defaults="$defaults$(default $ladspa $property) "
done
[ "$defaults" = "23 1 1 31 50 " ] || fail "$ladspa states the defaults $defaults"
run $ladspa
expected want "$work/in.wav" --delay "$(default $ladspa delay)" --threshold-gain "$(default $ladspa threshold-gain)" \
  --replacement-level "$(default $ladspa replacement-level)" --feedback "$(default $ladspa feedback)" \
  --offset "$(default $ladspa offset)"
cmp "$work/want.f32" "$work/out.f32" || fail "$ladspa without properties does not render its defaults"

check() { # params (delay gain level feedback offset)
  expected want "$work/in.wav" --delay "$1" --threshold-gain "$2" --replacement-level "$3" --feedback "$4" --offset "$5"
  for element in $lv2 $ladspa; do
    run $element delay="$1" threshold-gain="$2" replacement-level="$3" feedback="$4" offset="$5"
    cmp "$work/want.f32" "$work/out.f32" || fail "$element differs from the command at $*"
  done
}
check 1 100 100 127 100
check 90 0 63 0 0
check 7 3 64 96 51
echo "GStreamer: defaults honoured, LV2 and LADSPA bit-exact with the command"
