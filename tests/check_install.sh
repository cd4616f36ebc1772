#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and builds the example host against
# it twice: through find_package(Quenvale) and through pkg-config. CFLAGS and
# LDFLAGS, when set, reach both builds.
set -eu
build=$1 examples=$2 work=$3
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/quenvale-example" | grep -q "read positions after the block: 64 64"

pc_dir=$(dirname "$(find "$work/prefix" -name quenvale.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs quenvale)
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir quenvale)
# shellcheck disable=SC2086
cc -std=c99 -Wall -Werror ${CFLAGS:-} "$examples/host.c" $flags ${LDFLAGS:-} -Wl,-rpath,"$libdir" -o "$work/host-pc"
"$work/host-pc" | grep -q "read positions after the block: 64 64"
echo "installed tree builds and runs the example host"
