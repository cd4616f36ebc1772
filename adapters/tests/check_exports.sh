#!/bin/sh
# SPDX-License-Identifier: MIT
# A plug-in exports its format's entry points, as code, and nothing else: the
# core compiled into it stays hidden. Usage: check_exports.sh OBJECT SYMBOL...
set -eu
object=$1
shift
actual=$(nm -D --defined-only "$object" | awk '{print $2, $3}' | sort)
expected=$(for symbol in "$@"; do echo "T $symbol"; done | sort)
if [ "$actual" != "$expected" ]; then
  echo "$object should export only the functions $*, but exports:" >&2
  echo "$actual" >&2
  exit 1
fi
echo "exports: $*"
