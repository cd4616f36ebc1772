#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build under /usr/local as the README says, in a mount
# namespace of its own whose /usr/local is an empty tmpfs, so the machine's
# stays untouched, and checks who finds the plug-ins there as the README's
# table says: lilv's hosts find the LV2 bundle with no setting, GStreamer the
# LADSPA plug-in, and sox with the LADSPA_PATH the README gives.
# Usage: check_host_folders.sh BUILD WORK
set -eu
build=$1 work=$2
fail() { echo "host folders: $1" >&2; exit 1; }
# shellcheck source=private_tmpfs.sh
. "$(dirname "$0")/private_tmpfs.sh"
[ "${QUENVALE_PRIVATE_TMPFS:-}" = /usr/local ] || { rm -rf "$work" && mkdir -p "$work"; }
over_private_tmpfs /usr/local "$0" "$@"

# Root installing to the machine's /usr/local refreshes the loader's cache;
# here a stand-in ldconfig records that, and the machine's cache stays as it is.
mkdir -p "$work/shim"
printf '#!/bin/sh\ntouch "%s"\n' "$work/ldconfig-ran" >"$work/shim/ldconfig"
chmod +x "$work/shim/ldconfig"
PATH=$work/shim:$PATH cmake --install "$build" --prefix /usr/local >/dev/null
[ -e "$work/ldconfig-ran" ] || fail "installing to /usr/local as root did not run ldconfig"
unset LV2_PATH LADSPA_PATH
lv2info urn:quenvale:quenvale | grep -q 'Binary: *file:///usr/local/lib/lv2/quenvale.lv2/quenvale.so' ||
  fail "lilv does not find the bundle in /usr/local/lib/lv2"
GST_REGISTRY=$work/gstreamer-registry.bin gst-inspect-1.0 ladspa-quenvale-ladspa-so-quenvale >/dev/null 2>&1 ||
  fail "GStreamer does not find the LADSPA plug-in in /usr/local/lib/ladspa"
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 0.1 sine 300
! sox -D "$work/in.wav" "$work/out.wav" ladspa quenvale-ladspa.so quenvale 2>/dev/null ||
  fail "sox found the plug-in with no setting: the README's table needs updating"
LADSPA_PATH=/usr/local/lib/ladspa sox -D "$work/in.wav" "$work/out.wav" ladspa quenvale-ladspa.so quenvale 20 2 8 32 50 ||
  fail "sox does not load the plug-in with LADSPA_PATH=/usr/local/lib/ladspa"
echo "installed under /usr/local, the plug-ins are found as the README says"
