# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the benchmark scripts: the figures file that bench/README.md links to,
# written whole or not at all.
# start_figures FILE TITLE COMPILER: a temporary file beside FILE, with a
#   header naming the machine, the compiler and the command; prints its name.
# finish_figures TEMPORARY FILE: puts it in place of FILE.
# tree_compiler TREE: the C++ compiler that CMake found for build tree TREE.

start_figures() {
  local file=$1 title=$2 compiler=$3
  local temporary
  temporary=$(mktemp "$file.XXXXXX")
  local cpu
  cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
  {
    echo "# $title"
    echo
    echo "Written by \`bash $0${BENCH_ARGUMENTS:+ $BENCH_ARGUMENTS}\` on $(date -u '+%Y-%m-%d %H:%M UTC'):"
    echo "${cpu:-unknown CPU}, $(nproc) cores, $(uname -sm), $compiler."
    echo "Nanoseconds per frame (the fastest repetition); loop = the plain frame-by-frame"
    echo "model at -O3, pass = one in-place pass over the block; each target's verdict as the"
    echo "benchmark prints it. Timings on a shared machine move from run to run."
    echo
  } >"$temporary"
  echo "$temporary"
}

finish_figures() {
  mv "$1" "$2"
  echo "figures written to $2"
}

tree_compiler() {
  local compiler
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
  "$compiler" --version | head -n 1
}
