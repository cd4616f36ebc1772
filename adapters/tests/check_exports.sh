#!/bin/sh
# SPDX-License-Identifier: MIT
# A plug-in exports its format's entry point, as code, and nothing else: the
# core compiled into it stays hidden. Usage: check_exports.sh OBJECT SYMBOL
set -eu
object=$1 symbol=$2
actual=$(nm -D --defined-only "$object" | awk '{print $2, $3}')
if [ "$actual" != "T $symbol" ]; then
  echo "$object should export only the function $symbol, but exports:" >&2
  echo "$actual" >&2
  exit 1
fi
echo "exports: $symbol"
