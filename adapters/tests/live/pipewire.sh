#!/bin/sh
# SPDX-License-Identifier: MIT
# A private PipeWire with WirePlumber, in a D-Bus session of its own, loads the
# installed "Quenvale" filter-chain (LV2) and a LADSPA one next to it; pw-cat
# plays a float file into each and records a null sink's monitor. Each
# recording holds the command's render; a control changed with pw-cli during
# a long silence holds for what follows, which equals a fresh render at the
# new value. Usage: pipewire.sh TOOL CLI LADSPA_DIR LV2_DIR FRAGMENT WORK
tool=$1 cli=$2
# shellcheck source=live_host.sh
. "$(dirname "$0")/live_host.sh"
export LADSPA_PATH=$3 LV2_PATH=$4
fragment=$5
if [ -z "${QUENVALE_IN_DBUS_SESSION:-}" ]; then
  fresh_work "$6"
  for program in pipewire wireplumber pw-cat pw-cli dbus-run-session; do
    command -v $program >/dev/null || skip "$program is not installed"
  done
  status=0
  QUENVALE_IN_DBUS_SESSION=1 timeout 150 dbus-run-session -- sh "$0" "$@" || status=$?
  exit $status
fi
work=$6

mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
cp "$fragment" "$(dirname "$0")/pipewire-test-sink.conf" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/"
timeout 120 pipewire >"$work/pipewire.log" 2>&1 &
started $!
wait_for 10 pw-cli info 0 || skip "pipewire does not start here: $(tail -n 3 "$work/pipewire.log")"
timeout 120 wireplumber >"$work/wireplumber.log" 2>&1 &
started $!

node_id() { pw-cli ls Node | awk -v name="\"$1\"" '/^\tid /{id=$2} $1=="node.name" && $3==name {sub(",", "", id); print id}'; }
for node in effect_input.quenvale effect_input.quenvale_ladspa quenvale_test_sink quenvale_ladspa_test_sink; do
  wait_for 10 sh -c "pw-cli ls Node | grep -q 'node.name = \"$node\"'" ||
    fail "no node $node: $(tail -n 5 "$work/pipewire.log")"
done
# WirePlumber links the filters' outputs to the default sink, the only one.
wait_for 10 sh -c "pw-cli ls Link | grep -q link" || fail "WirePlumber linked nothing: $(tail -n 5 "$work/wireplumber.log")"

# A, then 3 s of silence, then B; the sink's monitor records it all.
silence=144000
signal_wav a 20000 71 $silence
signal_wav b 20000 72 48000
sox -V1 "$work/a.wav" "$work/b.wav" -e floating-point -b 32 "$work/in.wav"

# play SINK MONITORED NAME [PARAM VALUE]: plays in.wav into SINK, recording
# the monitor of MONITORED as NAME.f32;
# PARAM is set to VALUE with pw-cli 1.5 s in, inside the silence.
play() {
  sink=$1 monitored=$2; shift 2
  timeout 30 pw-cat -r --target "$monitored" -P '{ stream.capture.sink = true }' \
    --format f32 --rate $rate --channels 2 "$work/$1.wav" >"$work/$1-record.log" 2>&1 &
  recorder=$!
  started $recorder
  sleep 0.5
  timeout 30 pw-cat -p --target "$sink" "$work/in.wav" >"$work/$1-play.log" 2>&1 &
  player=$!
  if [ $# -gt 1 ]; then
    sleep 1.5
    pw-cli set-param "$(node_id "$sink")" Props "{ params = [ \"quenvale:$2\" $3 ] }" >/dev/null ||
      fail "pw-cli could not set $2"
  fi
  wait $player || fail "pw-cat could not play into $sink: $(cat "$work/$1-play.log")"
  sleep 0.5
  kill -INT $recorder
  wait $recorder || true
  floats "$work/$1.wav" "$work/$1.f32"
}

play effect_input.quenvale quenvale_test_sink lv2 delay 57
expected want-a "$work/a-alone.wav"
expected want-b "$work/b-alone.wav" --delay 57
at_a=$(found "$work/want-a.f32" "$work/lv2.f32" 10000000) || fail "LV2: A is not in the recording"
at_b=$(found "$work/want-b.f32" "$work/lv2.f32" 10000000) || fail "LV2: B at the new delay is not in the recording"
[ "$at_b" -gt "$at_a" ] || fail "LV2: B found before A"
echo "PipeWire LV2 filter-chain: the command's render at frame $at_a; after the change at frame $at_b"

play effect_input.quenvale_ladspa quenvale_ladspa_test_sink ladspa Offset 60
params="--delay 7 --threshold-gain 3 --replacement-level 64 --feedback 96"
# shellcheck disable=SC2086
expected want-a "$work/a-alone.wav" $params --offset 51
# shellcheck disable=SC2086
expected want-b "$work/b-alone.wav" $params --offset 60
at_a=$(found "$work/want-a.f32" "$work/ladspa.f32" 10000000) || fail "LADSPA: A is not in the recording"
at_b=$(found "$work/want-b.f32" "$work/ladspa.f32" 10000000) || fail "LADSPA: B at the new offset is not in the recording"
[ "$at_b" -gt "$at_a" ] || fail "LADSPA: B found before A"
echo "PipeWire LADSPA filter-chain: the command's render at frame $at_a; after the change at frame $at_b"
