#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a suite that drives the command (the command's or the file library's)
# again as an unprivileged user (nobody), on a copy of the executable, its
# library and the suite in a folder of its own that the user can read, so
# that permission cases meet the rules an ordinary user meets. Skipped (77) only when the suite already runs unprivileged.
# Usage: run_unprivileged.sh BUILD_ROOT SUITE QUENVALE LIBRARY
set -eu
build=$1 suite=$2 cli=$3 library=$4
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the suite already runs as an unprivileged user ($(id -un))"
  exit 77
fi
work=$(mktemp -d /tmp/quenvale-unprivileged-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The executable finds its library by their places relative to each other.
cli_copy=$work/tree/$(realpath --relative-to="$build" "$cli")
library_copy=$work/tree/$(realpath --no-symlinks --relative-to="$build" "$library")
mkdir -p "$(dirname "$cli_copy")" "$(dirname "$library_copy")"
cp "$cli" "$cli_copy"
cp "$library" "$library_copy"
cp "$suite" "$work/suite"
# Files that the sanitizer options name (suppressions) may lie where the
# user cannot read them, as in a checkout only root can enter: copies go
# with the suite, and the options name those.
for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  options=$(printenv "$variable" || true)
  value="\(^\|:\)suppressions=\('[^']*'\|\"[^\"]*\"\|[^:]*\)"
  file=$(printf '%s\n' "$options" | sed -n "s#.*$value.*#\\2#p" | tr -d "'\"")
  [ -n "$file" ] || continue
  cp "$file" "$work/$variable.suppressions"
  export "$variable=$(printf '%s\n' "$options" | sed "s#$value#\\1suppressions=$work/$variable.suppressions#")"
done
chmod -R a+rX "$work"
cd "$work"
exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env HOME="$work" QUENVALE_TEST_CLI="$cli_copy" QUENVALE_TEST_LIBRARY="$library_copy" "$work/suite"
