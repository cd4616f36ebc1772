#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages, built as a distribution builds them: from the source
# tarball (scripts/dist.sh), unpacked in a folder of its own, with
# `dpkg-buildpackage -b` and no test run (the test command runs them). The
# .deb files and the .changes file land in FOLDER; needs debian/control's
# Build-Depends (scripts/install-deps.sh test installs them).
# Usage: scripts/build-packages.sh [FOLDER]   (default: build/packages)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/packages}
rm -rf "$out"
mkdir -p "$out/source"
out=$(cd "$out" && pwd)
tarball=$(bash "$top/scripts/dist.sh" "$out/source")
tar -C "$out/source" -xzf "$tarball"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
(cd "$out/source/$(basename "$tarball" .tar.gz)" &&
  DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; echo "build-packages: dpkg-buildpackage failed (log: $out/build.log)" >&2; exit 1; }
# dpkg-buildpackage writes beside the unpacked tree.
mv "$out"/source/*.deb "$out"/source/*.changes "$out"/source/*.buildinfo "$out/"
rm -rf "$out/source"
ls "$out"/*.deb
