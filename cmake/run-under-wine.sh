#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a 32-bit Windows program under Wine, headless, in the given prefix.
# The prefix is created on first use, once, even when many programs start at
# the same time. Usage: run-under-wine.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko installers and no windows: nothing here needs them.
export WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.quenvale-ready" ]; then
    rm -rf "$prefix"
    wine wineboot.exe --init >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
    touch "$prefix/.quenvale-ready"
  fi
) 9>"$prefix.lock"
exec wine "$@"
