# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the Ardour checks after live_host.sh's fresh_work: Debian's
# Ardour programs, or a skip; their configuration and plug-in cache private
# to the check; and `host`, which runs one of them with a time limit.

for program in ardour7-lua ardour7-export; do
  command -v $program >/dev/null || skip "$program is not installed (Debian's ardour)"
done
export XDG_CACHE_HOME="${work:?}/cache"

# host NAME COMMAND...: runs one Ardour program to its end, with a time
# limit, stopped by its PID if the check ends first; its output in NAME.log.
host() {
  name=$1
  shift
  timeout 120 "$@" >"$work/$name.log" 2>&1 &
  pid=$!
  started $pid
  wait $pid || { cat "$work/$name.log" >&2; fail "$name"; }
}
