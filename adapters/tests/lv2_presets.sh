#!/bin/sh
# SPDX-License-Identifier: MIT
# The bundle's presets as hosts see them: lv2info lists every preset of the
# shared table by its label, and jalv loads each one and sets the five
# controls to its values. jalv needs a JACK server: a dummy one under a
# private name, in a mount namespace of its own with a private /dev/shm, so
# nothing of it reaches the machine's. Usage: lv2_presets.sh LISTING LV2_DIR
set -eu
listing=$1 lv2_dir=$2
fail() { echo "lv2_presets: $1" >&2; exit 1; }
# lilv needs the system's LV2 vocabularies beside the bundle.
LV2_PATH=$lv2_dir:/usr/lib/lv2:/usr/local/lib/lv2
export LV2_PATH
table=$("$listing")

report=$(lv2info urn:quenvale:quenvale)
shown=$(echo "$report" | awk '/^\tPresets:/ { on = 1; sub(/^\tPresets: */, "") } /^\tPort / { on = 0 }
                              on { sub(/^[ \t]*/, ""); if ($0 != "") print }' | sort)
wanted=$(echo "$table" | cut -d' ' -f7- | sort)
[ "$shown" = "$wanted" ] || { echo "lv2info shows:" >&2; echo "$shown" >&2; fail "presets differ from the table"; }

# shellcheck source=../../tests/private_tmpfs.sh
. "$(dirname "$0")/../../tests/private_tmpfs.sh"
over_private_tmpfs /dev/shm "$0" "$@"

JACK_DEFAULT_SERVER=quenvale-presets-$$
JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER JACK_NO_START_SERVER
timeout 60 jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null || true' EXIT
# jalv prints the controls at start, after a preset and for "controls"; the
# last block is the one that counts. Its "preset" finds only presets it has
# listed first, as its menus do.
controls_after() {
  (printf '%s\n' "$@"; sleep 1) | timeout 20 jalv -n quenvale-presets urn:quenvale:quenvale 2>&1 |
    awk '{ sub(/^(> )+/, "") }
         $2 == "=" && $1 != "enabled" { values = values " " $3 + 0 }
         $1 == "enabled" && $2 == "=" { last = values; values = "" }
         END { print last }'
}
timeout 20 jack_wait --wait >/dev/null || fail "the JACK server did not start"
echo "$table" | while read -r name delay gain level feedback offset label; do
  got=$(controls_after presets "preset urn:quenvale:preset:$name" controls)
  [ "$got" = " $delay $gain $level $feedback $offset" ] || fail "jalv set$got for $name ($label)"
done
echo "$(echo "$table" | wc -l) presets listed by lv2info and loaded by jalv"
