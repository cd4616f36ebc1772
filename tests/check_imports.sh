#!/bin/sh
# SPDX-License-Identifier: MIT
# The shared object calls no other library: it needs no symbol from outside
# except the weak ones the toolchain's start-up code refers to.
set -eu
library=$1
needed=$(nm -D --undefined-only "$library" | awk '$1 != "w" {print $2}')
if [ -n "$needed" ]; then
  echo "$library needs symbols from other libraries:" >&2
  echo "$needed" >&2
  exit 1
fi
echo "imports: none"
