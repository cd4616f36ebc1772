#!/bin/sh
# SPDX-License-Identifier: MIT
# The extension runs files through the file library, which draws nothing, so
# it must not need the picture's libraries (cairo, fontconfig) that only the
# command links. The list must name libsndfile, or readelf was not read right.
# Usage: check_needed_libraries.sh EXTENSION
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
if ! printf '%s\n' "$needed" | grep -q '^libsndfile'; then
  echo "$1: no NEEDED libsndfile among: $needed" >&2
  exit 1
fi
if printf '%s\n' "$needed" | grep -Ei 'cairo|fontconfig'; then
  echo "$1 needs the picture's libraries above" >&2
  exit 1
fi
