#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine, headless, in the given prefix: win32 under
# Debian's wine (wine32), win64 under its wine64. The prefix is created on first
# use, once, even when many programs start at the same time.
# Usage: run-under-wine.sh win32|win64 PREFIX PROGRAM [ARGUMENT...]
set -eu
arch=$1 prefix=$2
shift 2
case "$arch" in
  win32) wine=wine ;;
  win64) wine=/usr/lib/wine/wine64 ;;
  *) echo "run-under-wine.sh: unknown architecture '$arch' (win32 or win64)" >&2; exit 2 ;;
esac
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all
# No Mono or Gecko installers and no windows: nothing here needs them.
export WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.quenvale-ready" ]; then
    rm -rf "$prefix"
    "$wine" wineboot.exe --init >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
    touch "$prefix/.quenvale-ready"
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
