#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The lint stage: clang-format's style over the C and C++ tree, clang-tidy
# (.clang-tidy) over every file that the tests tree compiles (src/, hosts/,
# cli/, adapters/, python/, web/, tests/, bench/) with its compile commands,
# and over every shell script shellcheck, over every Python file pyflakes,
# over every script under web/ ESLint. Any finding fails it; it needs no
# build, only a configured tree. Usage: scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
failed=()

# shellcheck source=scripts/project-files.sh
source scripts/project-files.sh

echo "== clang-format: ${#cxx[@]} files"
clang-format-14 --dry-run --Werror "${cxx[@]}" || failed+=(clang-format)

echo "== shellcheck: ${#shell[@]} scripts"
shellcheck --external-sources --source-path=SCRIPTDIR --severity=warning "${shell[@]}" || failed+=(shellcheck)

echo "== pyflakes: ${#python[@]} files"
pyflakes3 "${python[@]}" || failed+=(pyflakes)

# ESLint's recommended rules, no-undef among them, over every script under
# web/ (web/eslint.config.js), with the npm packages that install-deps.sh
# installed there.
echo "== eslint: the scripts under web/"
(cd web && node_modules/.bin/eslint --max-warnings 0 .) || failed+=(eslint)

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
top = ("src", "hosts", "cli", "adapters", "python", "web", "tests", "bench")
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
