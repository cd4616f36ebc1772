# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by checks that must not touch a folder of the machine's own.
# over_private_tmpfs FOLDER "$0" "$@": runs the calling check again in a
# mount namespace of its own with an empty tmpfs on FOLDER, so nothing it
# writes there reaches the machine's folder, and nothing an earlier run left
# there is met. Where no private mount namespace can be had, the check skips
# (CTest's code 77) with that reason.
over_private_tmpfs() {
  folder=$1
  shift
  [ "${QUENVALE_PRIVATE_TMPFS:-}" = "$folder" ] && return 0
  unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace here for $folder"; exit 77; }
  exec env QUENVALE_PRIVATE_TMPFS="$folder" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o size=512m quenvale-private "$QUENVALE_PRIVATE_TMPFS" && exec sh "$0" "$@"' "$@"
}
