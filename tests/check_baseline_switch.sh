#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's switch for hosts that need a library that runs nothing at load:
# the baseline preset (QUENVALE_CPU_DISPATCH off), configured into a folder of
# this test's own, builds libquenvale.so without dispatch.
# Usage: check_baseline_switch.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work"
cmake -S "$source" --preset baseline -B "$work/build/baseline" >/dev/null
cmake --build "$work/build/baseline" --target quenvale >/dev/null
python3 "$source/tests/check_load_time.py" --none "$work/build/baseline/libquenvale.so"
