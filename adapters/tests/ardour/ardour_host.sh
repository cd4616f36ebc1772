# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the Ardour checks after live_host.sh's fresh_work: Ardour's
# headless session host, ardour7-lua, or a skip; its configuration and
# plug-in cache private to the check; and `host`, which runs it with a time
# limit.

command -v ardour7-lua >/dev/null || skip "ardour7-lua is not installed (Debian's ardour)"
export XDG_CACHE_HOME="${work:?}/cache"

# host NAME COMMAND...: runs one Ardour session script to its end, with a time
# limit, stopped by its PID if the check ends first; its output in NAME.log.
host() {
  name=$1
  shift
  timeout 120 "$@" >"$work/$name.log" 2>&1 &
  pid=$!
  started $pid
  wait $pid || { cat "$work/$name.log" >&2; fail "$name"; }
}

# scan_vst3 BUNDLE: BUNDLE indexed into the private cache by Ardour's VST3
# scanner, its output in scan-vst3.log: the plug-in scan of Ardour's window,
# which ardour7-lua does not run (it reads only the cache). Ardour trusts the
# cache only when it is newer than the module by whole seconds, so a module
# copied within the second of its scan would count as changed since: dated in
# the past first, the bundle is older than any scan.
scan_vst3() {
  find "$1" -exec touch -d '2000-01-01 00:00:00' {} +
  host scan-vst3 env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$1"
}
