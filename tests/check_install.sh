#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and builds the example host against
# it twice: through find_package(Quenvale) and through pkg-config; both load
# the library by its SONAME and print what examples/host-output.txt holds.
# CFLAGS and LDFLAGS, when set, reach both builds. Then checks the components
# and the uninstall target, which reads the tree's install_manifest.txt: the
# tests that install the tree take turns.
set -eu
build=$1 examples=$2 work=$3 version=$4
rm -rf "$work"
mkdir -p "$work"
grep -v '^#' "$examples/host-output.txt" >"$work/expected.txt"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/quenvale-example" | diff "$work/expected.txt" - >&2

pc_dir=$(dirname "$(find "$work/prefix" -name quenvale.pc)")
# pkg-config escapes a blank in a path with a backslash, which only the
# shell's own parsing (eval) reads back as one word.
eval "set -- $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs quenvale)"
eval "libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir quenvale)"
# CFLAGS and LDFLAGS are lists of words; libdir is assigned by the eval above.
# shellcheck disable=SC2086,SC2154
cc -std=c99 -Wall -Werror ${CFLAGS:-} "$examples/host.c" "$@" ${LDFLAGS:-} -Wl,-rpath,"$libdir" -o "$work/host-pc"
"$work/host-pc" | diff "$work/expected.txt" - >&2

# As distributions package a library: the real file, the SONAME link that
# programs load and the development link that linkers find.
[ "$(readlink "$libdir/libquenvale.so.1")" = "libquenvale.so.$version" ] || { echo "no libquenvale.so.1 link" >&2; exit 1; }
[ "$(readlink "$libdir/libquenvale.so")" = libquenvale.so.1 ] || { echo "no development link libquenvale.so" >&2; exit 1; }
readelf -d "$libdir/libquenvale.so.$version" | grep -q 'Library soname: \[libquenvale.so.1\]' || { echo "SONAME is not libquenvale.so.1" >&2; exit 1; }
for program in "$work/host-pc" "$work/example/quenvale-example"; do
  readelf -d "$program" | grep -q 'Shared library: \[libquenvale.so.1\]' || { echo "$program does not load libquenvale.so.1" >&2; exit 1; }
done

# The .pc file names the install's prefix as it is, with no way round it.
[ "$1" = "-I$work/prefix/include" ] || { echo "pkg-config gives $1, not -I$work/prefix/include" >&2; exit 1; }
[ "$libdir" = "$work/prefix/lib" ] || { echo "pkg-config's libdir is $libdir" >&2; exit 1; }

# Every install rule is in a named component: the unnamed one installs nothing.
cmake --install "$build" --component Unspecified --prefix "$work/unnamed" >/dev/null
[ ! -e "$work/unnamed" ] || { echo "installed without a component: $(find "$work/unnamed" -type f)" >&2; exit 1; }

# The uninstall target removes every file of the install above and the
# project's own folders; the install's own top folders may stay, empty.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake --build "$build" --target uninstall >/dev/null
left=$(find "$work/prefix" -type f -o -type l -o -type d -ipath '*quenvale*')
[ -z "$left" ] || { echo "left after uninstall: $left" >&2; exit 1; }
echo "installed tree builds and runs the example host, and uninstalls"
