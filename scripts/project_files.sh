# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# project_files: the project's files, NUL-separated, relative to the current
# folder (the tree's top): from git where there is one, else the tree less
# what .gitignore names from the top (a source tarball). Sourced by bash.
project_files() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    local pruned=()
    while read -r folder; do pruned+=(-path "./$folder" -prune -o); done < <(sed -n 's#^/\(.*[^/]\)/*$#\1#p' .gitignore)
    find . "${pruned[@]}" -type f -printf '%P\0'
  fi
}
