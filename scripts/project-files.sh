# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced from the top of the tree by scripts/lint.sh, scripts/format.sh and
# scripts/dist.sh, so that the formatter rewrites what lint checks and the
# source tarball holds the same files.

# project_files: the project's files, NUL-separated, relative to the tree's
# top: from git where there is one, else the tree less what .gitignore names
# from the top (a source tarball).
project_files() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    local pruned=()
    while read -r folder; do pruned+=(-path "./$folder" -prune -o); done < <(sed -n 's#^/\(.*[^/]\)/*$#\1#p' .gitignore)
    find . "${pruned[@]}" -type f -printf '%P\0'
  fi
}

# group_source_files: sets the arrays cxx, shell and python to the project's C
# and C++ files, shell scripts and Python files.
group_source_files() {
  cxx=() shell=() python=()
  local file
  while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    case "$file" in
      *.c | *.cpp | *.h) cxx+=("$file") ;;
      *.sh) shell+=("$file") ;;
      *.py) python+=("$file") ;;
      *) if head -n 1 "$file" | grep -Eq '^#!.*\b(ba)?sh\b'; then shell+=("$file"); fi ;;
    esac
  done < <(project_files | sort -z)
}
