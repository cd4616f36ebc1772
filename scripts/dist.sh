#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source tarball quenvale-VERSION.tar.gz, VERSION as project() states it,
# with one top folder quenvale-VERSION/: in a git checkout the tracked files
# as they stand (uncommitted edits included), else the tree less what
# .gitignore names. Prints the tarball's path.
# Usage: scripts/dist.sh [FOLDER]   (default: build/dist)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/dist}" && cd "${1:-$top/build/dist}" && pwd)
cd "$top"
version=$(sed -n 's/^project(Quenvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no version in CMakeLists.txt's project()" >&2; exit 1; }
name=quenvale-$version
tarball=$out/$name.tar.gz

if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A commit of the working tree's tracked files that touches neither the
  # index nor the branch; none when nothing is edited.
  tree=$(git stash create)
  git archive --format=tar.gz --prefix="$name/" -o "$tarball" "${tree:-HEAD}"
else
  # shellcheck source=scripts/project-files.sh
  source scripts/project-files.sh
  project_files | sort -z | tar --null --files-from=- --transform "s,^,$name/," -czf "$tarball"
fi
echo "$tarball"
