#!/bin/sh
# SPDX-License-Identifier: MIT
# ecasound runs both plug-ins offline, from a 16-bit file into a float one:
# bit-exact with the command. A LADSPA effect given no values runs with every
# control at 0, not at the hints' defaults, as the README says.
# Usage: ecasound.sh TOOL CLI LADSPA_DIR LV2_DIR WORK
tool=$1 cli=$2
# shellcheck source=live_host.sh
. "$(dirname "$0")/live_host.sh"
export LADSPA_PATH=$3 LV2_PATH=$4
fresh_work "$5"
command -v ecasound >/dev/null || skip "ecasound is not installed"
signal_wav in 20000 51 0

check() { # params (delay gain level feedback offset)
  expected want "$work/in.wav" --delay "$1" --threshold-gain "$2" --replacement-level "$3" --feedback "$4" --offset "$5"
  for effect in "-el:quenvale,$1,$2,$3,$4,$5" "-elv2:urn:quenvale:quenvale,$1,$2,$3,$4,$5,1"; do
    rm -f "$work/out.wav"
    timeout 60 ecasound -q -i "$work/in.wav" -f:f32_le,2,$rate -o "$work/out.wav" "$effect" ||
      fail "ecasound $effect"
    floats "$work/out.wav" "$work/out.f32"
    cmp "$work/want.f32" "$work/out.f32" || fail "ecasound $effect differs from the command"
  done
}
expected want "$work/in.wav" --delay 1 --threshold-gain 0 --replacement-level 0 --feedback 0 --offset 0
rm -f "$work/out.wav"
timeout 60 ecasound -q -i "$work/in.wav" -f:f32_le,2,$rate -o "$work/out.wav" -el:quenvale || fail "ecasound -el:quenvale"
floats "$work/out.wav" "$work/out.f32"
cmp "$work/want.f32" "$work/out.f32" || fail "ecasound -el:quenvale without values does not run at 0"

# shellcheck disable=SC2046
check $("$tool" defaults)
check 1 100 100 127 100
check 90 0 63 0 0
check 7 3 64 96 51
echo "ecasound: LADSPA and LV2 bit-exact with the command"
