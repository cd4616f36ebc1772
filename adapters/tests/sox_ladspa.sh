#!/bin/sh
# SPDX-License-Identifier: MIT
# sox runs the LADSPA plug-in on a generated 16-bit file, found through
# LADSPA_PATH and by its full path; the result is bit-identical to the
# library's own render. Without control values sox passes the hints' defaults
# (analyseplugin's 23.25 1 1 31.75 50), which the plug-in rounds.
# Usage: sox_ladspa.sh TOOL LADSPA_DIR WORK
set -eu
tool=$1 ladspa_dir=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
raw="-t raw -r 44100 -e signed-integer -b 16 -c 2"
"$tool" generate "$work/in.raw" 30000 42
# shellcheck disable=SC2086
sox $raw "$work/in.raw" "$work/in.wav"

run() { # module [params...]: the output as out.raw
  module=$1; shift
  rm -f "$work/out.wav" "$work/out.raw"
  LADSPA_PATH=$ladspa_dir sox -D "$work/in.wav" "$work/out.wav" ladspa "$module" quenvale "$@"
  # shellcheck disable=SC2086
  sox "$work/out.wav" $raw "$work/out.raw"
}
check() { # module params...
  run "$@"
  shift
  "$tool" compare "$work/in.raw" "$work/out.raw" 0 "$@"
}
# shellcheck disable=SC2046
check quenvale-ladspa.so $("$tool" defaults)
check quenvale-ladspa.so 1 100 100 127 100
check "$ladspa_dir/quenvale-ladspa.so" 90 0 63 0 0
check quenvale-ladspa.so 7 3 64 96 51
run quenvale-ladspa.so
"$tool" compare "$work/in.raw" "$work/out.raw" 0 23 1 1 32 50
