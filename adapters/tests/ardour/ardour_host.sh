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
