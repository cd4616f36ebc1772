#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command from a checkout unlike a developer's own: each run is a
# whole fresh scripts/test.sh, too slow for every run, so it is run by hand
# and its result recorded in tests/README.md.
#   tarball: `git archive HEAD` extracted, as a distribution builds it, and
#            run with a PATH that holds every program of this one but git;
#   clone:   a git clone of HEAD.
# Both lie on a path with a space in it, under a folder that only root can
# enter, so that nothing another user runs can read the checkout.
# Usage: scripts/test-any-checkout.sh tarball|clone [WORK]   (as root; WORK is
# a new folder under /tmp unless named, and is left for the logs)
set -euo pipefail
source_tree=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
case "$kind" in
  tarball | clone) ;;
  *) echo "usage: $0 tarball|clone [WORK]" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root, whose checkout another user cannot read" >&2; exit 2; }
work=${2:-$(mktemp -d /tmp/quenvale-any-checkout.XXXXXX)}
private="$work/only root"
tree="$private/with space/quenvale"
rm -rf "$private"
mkdir -p "$tree"
chmod 700 "$private"

if [ "$kind" = tarball ]; then
  git -C "$source_tree" archive HEAD | tar -C "$tree" -xf -
  # Links to every program on PATH, the first of each name, but git.
  without_git=$work/path-without-git
  rm -rf "$without_git" && mkdir -p "$without_git"
  IFS=: read -r -a folders <<<"$PATH"
  for folder in "${folders[@]}"; do
    for program in "$folder"/*; do
      name=${program##*/}
      if [ "$name" != git ] && [ -x "$program" ] && [ ! -e "$without_git/$name" ]; then
        ln -s "$program" "$without_git/$name"
      fi
    done
  done
  PATH=$without_git command -v git >/dev/null && { echo "$0: git is still on the PATH without it" >&2; exit 1; }
  run=(env PATH="$without_git" bash "$tree/scripts/test.sh")
else
  git clone -q "$source_tree" "$tree"
  run=(bash "$tree/scripts/test.sh")
fi

echo "== $kind checkout in $tree ($(git -C "$source_tree" rev-parse --short HEAD)), $(nproc) cores; log in $work/test.log"
start=$SECONDS
if "${run[@]}" >"$work/test.log" 2>&1; then result=passed; else result=failed; fi
minutes=$(awk -v s=$((SECONDS - start)) 'BEGIN { printf "%.1f", s / 60 }')
grep '^== stage ' "$work/test.log" || true
echo "any-checkout ($kind): the test command $result in $minutes minutes"
[ "$result" = passed ] || { tail -n 60 "$work/test.log"; exit 1; }
