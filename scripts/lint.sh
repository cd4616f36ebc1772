#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The lint stage: clang-format's style over the C and C++ tree, clang-tidy
# (.clang-tidy) over src/, hosts/, cli/ and adapters/ with the tests tree's
# compile commands, shellcheck over every shell script and pyflakes over every
# Python file. Any finding fails it. Usage: scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
failed=()

# shellcheck source=scripts/project_files.sh
. scripts/project_files.sh
mapfile -d '' files < <(project_files | sort -z)

cxx=() shell=() python=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  case "$file" in
    *.c | *.cpp | *.h) cxx+=("$file") ;;
    *.sh) shell+=("$file") ;;
    *.py) python+=("$file") ;;
    *) if head -n 1 "$file" | grep -Eq '^#!.*\b(ba)?sh\b'; then shell+=("$file"); fi ;;
  esac
done

echo "== clang-format: ${#cxx[@]} files"
clang-format-14 --dry-run --Werror "${cxx[@]}" || failed+=(clang-format)

echo "== shellcheck: ${#shell[@]} scripts"
shellcheck --external-sources --source-path=SCRIPTDIR --severity=warning "${shell[@]}" || failed+=(shellcheck)

echo "== pyflakes: ${#python[@]} files"
pyflakes3 "${python[@]}" || failed+=(pyflakes)

# clang-tidy reads the tests tree's compile commands, less the GCC options
# that clang does not know.
cmake --preset tests >/dev/null
tidy=build/tests/lint
mkdir -p "$tidy"
/usr/bin/python3 - build/tests/compile_commands.json "$tidy/compile_commands.json" <<'PYTHON'
import json, sys
gcc_only = {"-fno-tree-loop-distribute-patterns"}
commands = json.load(open(sys.argv[1]))
for entry in commands:
    entry["command"] = " ".join(word for word in entry["command"].split(" ") if word not in gcc_only)
json.dump(commands, open(sys.argv[2], "w"), indent=1)
PYTHON
mapfile -t tidy_files < <(/usr/bin/python3 - "$tidy/compile_commands.json" "$PWD" <<'PYTHON'
import json, os, sys
top = ("src", "hosts", "cli", "adapters")
for file in sorted({entry["file"] for entry in json.load(open(sys.argv[1]))}):
    if os.path.relpath(file, sys.argv[2]).split(os.sep)[0] in top:
        print(file)
PYTHON
)
echo "== clang-tidy: ${#tidy_files[@]} files"
run-clang-tidy-14 -quiet -p "$tidy" -j "$jobs" "${tidy_files[@]}" >"$tidy/clang-tidy.log" 2>&1 || {
  grep -E '(warning|error):' "$tidy/clang-tidy.log" | sort -u
  failed+=(clang-tidy)
}

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: findings from ${failed[*]}" >&2
  exit 1
fi
echo "lint: no findings"
