#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Windows tree into a scratch prefix and links the example host
# with the flags of the installed quenvale.pc: its -l must name the installed
# MinGW import library. MSVC's import library is installed beside it.
# Usage: check_pkg_config.sh BUILD CC HOST.c WORK
set -eu
build=$1 cc=$2 host=$3 work=$4
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
pc_dir=$(dirname "$(find "$work/prefix" -name quenvale.pc)")
# pkg-config escapes a blank in a path with a backslash, which only the
# shell's own parsing (eval) reads back as one word.
libdir_word=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir quenvale)
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs quenvale)
eval "libdir=$libdir_word"
# libdir is assigned by the eval above.
# shellcheck disable=SC2154
[ -f "$libdir/Quenvale.lib" ] || { echo "no Quenvale.lib in $libdir" >&2; exit 1; }
eval "set -- $flags"
"$cc" -std=c99 -Wall -Werror "$host" "$@" -o "$work/host.exe"
echo "the installed quenvale.pc links the example host: $*"
