#!/bin/sh
# SPDX-License-Identifier: MIT
# The shared object exports the four entry points, unmangled, and nothing else.
set -eu
library=$1
expected='plugin_cleanup
plugin_init
plugin_minmax
plugin_render'
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected dynamic symbols in $library:" >&2
  echo "$actual" >&2
  exit 1
fi
# All four are functions.
functions=$(nm -D --defined-only "$library" | awk '$2 == "T" {print $3}' | sort)
[ "$functions" = "$expected" ] || { echo "entry points are not all code symbols" >&2; exit 1; }
echo "exports: $(echo "$actual" | tr '\n' ' ')"
