#!/bin/sh
# SPDX-License-Identifier: MIT
# What debian/ and NEWS state about the release against the tree: the
# changelog's upstream version and NEWS's latest are project()'s, and the
# symbols file lists exactly the entry points the built library exports.
# Usage: check_debian_files.sh SOURCE LIBRARY VERSION
set -eu
source=$1 library=$2 version=$3
fail() { echo "debian/: $1" >&2; exit 1; }
packaged=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
[ "${packaged%-*}" = "$version" ] || fail "changelog's version $packaged is not project()'s $version"
news=$(sed -n '1s/^Quenvale //p' "$source/NEWS")
[ "$news" = "$version" ] || fail "NEWS's latest release is '$news', not project()'s $version"
listed=$(sed -n 's/^ \([a-z_]*\)@Base .*/\1/p' "$source/debian/libquenvale1.symbols" | sort)
exported=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | sort)
[ -n "$exported" ] && [ "$listed" = "$exported" ] ||
  fail "libquenvale1.symbols lists $(echo "$listed" | tr '\n' ' ')but the library exports $(echo "$exported" | tr '\n' ' ')"
echo "debian/ and NEWS match version $version and the library's $(echo "$exported" | wc -l) entry points"
