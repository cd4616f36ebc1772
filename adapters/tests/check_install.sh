#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix: the LADSPA object lands under
# lib/ladspa, the LV2 bundle under lib/lv2, the VST3 bundle under lib/vst3,
# and the first two load from there (vst3_ardour.sh loads the VST3 bundle).
# Usage: check_install.sh BUILD WORK
set -eu
build=$1 work=$2
rm -rf "$work"
cmake --install "$build" --prefix "$work" >/dev/null
for file in lib/ladspa/quenvale-ladspa.so lib/lv2/quenvale.lv2/manifest.ttl lib/lv2/quenvale.lv2/quenvale.ttl \
            lib/lv2/quenvale.lv2/presets.ttl lib/lv2/quenvale.lv2/quenvale.so share/quenvale/pipewire/quenvale-sink.conf \
            lib/vst3/Quenvale.vst3/Contents/x86_64-linux/Quenvale.so; do
  [ -f "$work/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
LADSPA_PATH=$work/lib/ladspa analyseplugin quenvale-ladspa.so | grep -q 'Plugin Label: "quenvale"'
# lv2info names the binary by its URI, a blank in the path as %20.
binary=$(/usr/bin/python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$work/lib/lv2/quenvale.lv2/quenvale.so")
[ "$(LV2_PATH=$work/lib/lv2 lv2info urn:quenvale:quenvale | awk '$1 == "Binary:" { print $2 }')" = "$binary" ] ||
  { echo "lv2info does not find the installed binary $binary" >&2; exit 1; }
echo "installed plug-ins load from $work/lib"
