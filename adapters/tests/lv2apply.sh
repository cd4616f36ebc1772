#!/bin/sh
# SPDX-License-Identifier: MIT
# lv2apply runs the LV2 plug-in on a generated 16-bit file. Its file output
# scales by 32767, not 32768, so the result may differ from the library's
# render by one step of rounding, and by no more. Usage: lv2apply.sh TOOL LV2_DIR WORK
set -eu
tool=$1 lv2_dir=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
raw="-t raw -r 44100 -e signed-integer -b 16 -c 2"
"$tool" generate "$work/in.raw" 30000 43
# shellcheck disable=SC2086
sox $raw "$work/in.raw" "$work/in.wav"

check() { # delay gain level feedback offset
  rm -f "$work/out.wav" "$work/out.raw"
  LV2_PATH=$lv2_dir lv2apply -i "$work/in.wav" -o "$work/out.wav" \
    -c delay "$1" -c threshold_gain "$2" -c replacement_level "$3" -c feedback "$4" -c offset "$5" \
    urn:quenvale:quenvale
  # shellcheck disable=SC2086
  sox "$work/out.wav" $raw "$work/out.raw"
  "$tool" compare "$work/in.raw" "$work/out.raw" 1 "$@"
}
# shellcheck disable=SC2046
check $("$tool" defaults)
check 1 100 100 127 100
check 90 0 63 0 0
