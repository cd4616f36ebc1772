#!/bin/sh
# SPDX-License-Identifier: MIT
# jalv hosts the LV2 plug-in under a private JACK server (dummy backend);
# GStreamer's JACK elements play a float file into it and record its output.
# The recording holds the command's render; a control set on jalv's console
# during a long silence holds for what follows, which equals a fresh render
# at the new value. Usage: jack_jalv.sh TOOL CLI LV2_DIR WORK
tool=$1 cli=$2
# shellcheck source=live_host.sh
. "$(dirname "$0")/live_host.sh"
# JACK keeps its server registry and semaphores in /dev/shm.
over_private_tmpfs /dev/shm "$0" "$@"
export LV2_PATH=$3
fresh_work "$4"
for program in jackd jalv gst-launch-1.0 jack_lsp; do
  command -v $program >/dev/null || skip "$program is not installed"
done
gst-inspect-1.0 jackaudiosink >/dev/null 2>&1 || skip "GStreamer has no JACK elements (gstreamer1.0-plugins-good)"

# A, then 2 s of silence, in which delay changes from 20 to 57, then B.
silence=96000
signal_wav a 20000 61 $silence
signal_wav b 20000 62 24000
sox -V1 "$work/a.wav" "$work/b.wav" -e floating-point -b 32 "$work/in.wav"
expected want-a "$work/a-alone.wav"
expected want-b "$work/b-alone.wav" --delay 57

# JACK keeps clients' sockets by client name alone: names of this run only.
effect=quenvale-$$ recorder_name=recorder-$$ player_name=player-$$
export JACK_NO_AUDIO_RESERVATION=1
# Long periods and deep GStreamer buffers ride out a loaded machine.
period=2048

# session ATTEMPT: one server, jalv, recorder and player, all stopped at the
# end; leaves the recording in recording.f32.
session() {
  server=quenvale-test-$$-$1
  export JACK_DEFAULT_SERVER=$server
  timeout 120 jackd --no-realtime -n "$server" -d dummy -r $rate -p $period >"$work/jackd.log" 2>&1 &
  started $!
  if ! wait_for 10 jack_lsp -s "$server"; then
    reason="jackd does not start here: $(tail -n 3 "$work/jackd.log")"
    [ "$1" -eq 1 ] && skip "$reason"
    fail "$reason"
  fi

  rm -f "$work/console" && mkfifo "$work/console"
  timeout 60 jalv -x -n "$effect" urn:quenvale:quenvale <"$work/console" >"$work/jalv.log" 2>&1 &
  started $!
  exec 3>"$work/console"
  wait_for 10 sh -c "jack_lsp | grep -qx $effect:out_r" || fail "jalv did not come up: $(cat "$work/jalv.log")"

  # 6 s in buffers of one period: the 3.3 s of input and time to start.
  timeout 60 gst-launch-1.0 -q jackaudiosrc server="$server" client-name="$recorder_name" connect=1 \
    port-names="$effect:out_l,$effect:out_r" buffer-time=1000000 num-buffers=$((6 * rate / period)) ! \
    audio/x-raw,format=F32LE,channels=2 ! \
    wavenc ! filesink location="$work/recording.wav" >"$work/recorder.log" 2>&1 &
  recorder=$!
  started $recorder
  wait_for 10 sh -c "jack_lsp -c | grep -q $recorder_name" ||
    fail "the recorder did not come up: $(cat "$work/recorder.log")"

  timeout 60 gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! \
    jackaudiosink server="$server" client-name="$player_name" connect=1 port-names="$effect:in_l,$effect:in_r" \
    buffer-time=1000000 >"$work/player.log" 2>&1 &
  player=$!
  started $player
  # A lasts 0.42 s: 1.2 s in, the player is well inside the silence.
  sleep 1.2
  echo "delay = 57" >&3
  wait "$player" || fail "the player failed: $(cat "$work/player.log")"
  wait "$recorder" || fail "the recorder failed: $(cat "$work/recorder.log")"
  exec 3>&-
  stop_started
  floats "$work/recording.wav" "$work/recording.f32"
}

# A period the server could not finish in time (an xrun, when the machine is
# busy) drops or repeats audio, which says nothing about the plug-in: such a
# run is tried again, twice at most.
attempt=1
session $attempt
while grep -q XRun "$work/jackd.log" && [ $attempt -lt 3 ]; do
  echo "attempt $attempt had an xrun; again"
  attempt=$((attempt + 1))
  session $attempt
done

at_a=$(found "$work/want-a.f32" "$work/recording.f32" 10000000) || fail "A is not in the recording"
at_b=$(found "$work/want-b.f32" "$work/recording.f32" 10000000) || fail "B at the new delay is not in the recording"
[ "$at_b" -gt "$at_a" ] || fail "B found before A"
echo "jalv under JACK: the command's render at frame $at_a; after the change at frame $at_b"
