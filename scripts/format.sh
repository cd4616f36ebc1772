#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rewrites every C and C++ file that scripts/lint.sh checks in clang-format's
# style (.clang-format), in place. Usage: scripts/format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || scripts/install-deps.sh test
# shellcheck source=scripts/project-files.sh
source scripts/project-files.sh
group_source_files
clang-format-14 -i "${cxx[@]}"
echo "format: ${#cxx[@]} files in clang-format's style"
