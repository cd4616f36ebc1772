#!/bin/sh
# SPDX-License-Identifier: MIT
# Configures the tree for /usr, as a Debian package or the README's install
# with -DCMAKE_INSTALL_PREFIX=/usr does, and checks that the folders are
# Debian's: the multiarch library folder, python3's own dist-packages, the
# plug-in folders hosts read.
# Usage: check_install_layout.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work"
cmake -S "$source" -B "$work" -DCMAKE_INSTALL_PREFIX=/usr -DQUENVALE_BUILD_PYTHON=ON >/dev/null
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for expected in "CMAKE_INSTALL_LIBDIR:PATH=lib/$multiarch" "QUENVALE_PYTHON_INSTALL_DIR:STRING=lib/python3/dist-packages" \
                "QUENVALE_INSTALL_LADSPADIR:STRING=lib/ladspa" "QUENVALE_INSTALL_LV2DIR:STRING=lib/lv2" \
                "QUENVALE_INSTALL_VST3DIR:STRING=lib/vst3"; do
  grep -qxF "$expected" "$work/CMakeCache.txt" ||
    { echo "configured for /usr, the cache does not hold $expected: $(grep "^${expected%%:*}:" "$work/CMakeCache.txt")" >&2; exit 1; }
done
echo "configured for /usr, the install takes Debian's folders"
