#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's switch for hosts that need a library that runs nothing at load:
# a tree configured with -DQUENVALE_CPU_DISPATCH=OFF builds libquenvale.so
# without dispatch. Usage: check_baseline_switch.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work"
cmake -S "$source" -B "$work/build/baseline" -DQUENVALE_CPU_DISPATCH=OFF -DQUENVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build/baseline" --target quenvale >/dev/null
python3 "$source/tests/check_load_time.py" --none "$work/build/baseline/libquenvale.so"
