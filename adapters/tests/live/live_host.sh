# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the live-host checks. Each check runs in a work folder of its own,
# gives every daemon it starts a private runtime folder or server name, and
# stops what it started by PID when it exits.
#
# A host that cannot start here skips the check (CTest's code 77) with the
# reason; once it has started, anything that goes wrong is a failure.
set -eu
# The helpers that render or compare use $tool, the host-check tool, and
# $cli, the command, which the check that sources this sets.

rate=48000
raw_s16="-t raw -r $rate -e signed-integer -b 16 -c 2"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=../../../tests/private_tmpfs.sh
. "$(dirname "$0")/../../../tests/private_tmpfs.sh"

# fresh_work DIR: an empty work folder that is also HOME and the XDG folders,
# so no host reads or writes the user's own configuration or state. The
# runtime folder, which holds the daemons' sockets, lies under /tmp, where its
# path stays short enough for a socket's name.
fresh_work() {
  work=$1
  rm -rf "$work" && mkdir -p "$work/home" "$work/config" "$work/state" "$work/data"
  runtime=$(mktemp -d /tmp/quenvale-run.XXXXXX)
  export HOME="$work/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
}

started_pids=""
# started PID: stopped when the check exits.
started() { started_pids="$1 $started_pids"; }
stop_started() {
  for pid in $started_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $started_pids; do
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    kill -9 "$pid" 2>/dev/null || true
  done
  started_pids=""
}
# The runtime folder goes with the shell that made it.
runtime=""
finish() {
  stop_started
  [ -z "$runtime" ] || rm -rf "$runtime"
}
trap finish EXIT

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  limit=$(($1 * 10)); shift
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# signal_wav NAME FRAMES SEED SILENCE: NAME.wav, 16-bit, FRAMES frames of the
# test signal followed by SILENCE frames of silence, and NAME-alone.wav
# without the silence.
signal_wav() {
  "${tool:?}" generate "$work/$1.raw" "$2" "$3"
  # shellcheck disable=SC2086
  sox -V1 $raw_s16 "$work/$1.raw" "$work/$1-alone.wav"
  sox -V1 "$work/$1-alone.wav" "$work/$1.wav" pad 0 "$4s"
}

# floats FILE.wav FILE.f32: the samples as raw 32-bit floats, exactly.
floats() { sox -V1 "$1" -t raw -e floating-point -b 32 "$2"; }

# expected NAME INPUT.wav [command options]: the command's render as NAME.f32.
expected() {
  name=$1 input=$2; shift 2
  "${cli:?}" "$@" "$input" "$work/$name.wav"
  floats "$work/$name.wav" "$work/$name.f32"
}

# found EXPECTED.f32 RECORDING.f32 MAX_OFFSET: prints where it was found.
found() { "${tool:?}" find "$1" "$2" "$3"; }
