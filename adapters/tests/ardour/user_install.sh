#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's install for one user, as written, in a private HOME beside a
# `build` folder that is the tree under test: Ardour then finds the LV2
# plug-in in ~/.lv2 with no search path set, and the LADSPA one in ~/.ladspa
# through LADSPA_PATH, which it needs (Ardour 7 does not look there itself).
# Usage: user_install.sh BUILD_TREE WORK
# shellcheck source=../live/live_host.sh
. "$(dirname "$0")/../live/live_host.sh"
here=$(cd "$(dirname "$0")" && pwd)
fresh_work "$2"
# shellcheck source=ardour_host.sh
. "$here/ardour_host.sh"
unset LV2_PATH LADSPA_PATH
ln -s "$1" "$work/build"
cd "$work"

mkdir -p ~/.lv2 ~/.ladspa
cp -r build/lv2/quenvale.lv2 ~/.lv2/
cp build/ladspa/quenvale-ladspa.so ~/.ladspa/

SESSION_DIR="$work/lv2-only" host listing-lv2 ardour7-lua "$here/list_plugins.lua"
grep -qx 'LV2 Quenvale' "$work/listing-lv2.log" || fail "Ardour does not find ~/.lv2/quenvale.lv2"
grep -q '^LADSPA ' "$work/listing-lv2.log" && fail "Ardour finds the LADSPA plug-in without LADSPA_PATH; the README says it needs it"

export LADSPA_PATH=$HOME/.ladspa
SESSION_DIR="$work/both" host listing-both ardour7-lua "$here/list_plugins.lua"
grep -qx 'LADSPA Quenvale threshold-replacement delay' "$work/listing-both.log" ||
  fail "Ardour does not find ~/.ladspa/quenvale-ladspa.so through LADSPA_PATH"
echo "the README's install for one user: Ardour finds both plug-ins"
