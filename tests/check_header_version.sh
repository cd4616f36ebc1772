#!/bin/sh
# SPDX-License-Identifier: MIT
# The configure check that holds the header's version macros to project()
# (cmake/HeaderVersion.cmake), run on the real header and on broken copies of
# it: each case must pass, or stop naming the macro that is wrong.
# Usage: check_header_version.sh CMAKE SOURCE_DIR WORK_DIR VERSION
set -eu
cmake=$1 source=$2 work=$3 version=$4
major=${version%%.*} rest=${version#*.}
minor=${rest%%.*} patch=${rest#*.}
rm -rf "$work" && mkdir -p "$work/include"
failures=0

# check NAME EXPECTED(pass|MACRO) PATCH_VERSION SED_EDIT
check() {
  name=$1 expected=$2 project_patch=$3 edit=$4
  sed "$edit" "$source/include/quenvale.h" >"$work/include/quenvale.h"
  if "$cmake" -DPROJECT_SOURCE_DIR="$work" -DPROJECT_VERSION_MAJOR="$major" -DPROJECT_VERSION_MINOR="$minor" \
    -DPROJECT_VERSION_PATCH="$project_patch" -P "$source/cmake/HeaderVersion.cmake" >"$work/out" 2>&1; then
    result=pass
  else
    result=stop
  fi
  if [ "$expected" = pass ]; then
    [ "$result" = pass ] && return 0
  elif [ "$result" = stop ] && grep -q "QUENVALE_VERSION_$expected must be defined once" "$work/out"; then
    return 0
  fi
  echo "FAIL: $name: expected $expected, got $result:" >&2
  cat "$work/out" >&2
  failures=$((failures + 1))
}

check "the header as it is" pass "$patch" ''
check "project() moved on, the header did not" PATCH "$((patch + 1))" ''
check "another minor number" MINOR "$patch" 's/^#define QUENVALE_VERSION_MINOR .*/#define QUENVALE_VERSION_MINOR 99/'
check "a digit more" MAJOR "$patch" 's/^#define QUENVALE_VERSION_MAJOR \([0-9]*\)$/#define QUENVALE_VERSION_MAJOR \10/'
check "no patch number" PATCH "$patch" '/^#define QUENVALE_VERSION_PATCH/d'
check "not a plain number" MINOR "$patch" 's/^#define QUENVALE_VERSION_MINOR \(.*\)$/#define QUENVALE_VERSION_MINOR (\1)/'
check "defined twice" PATCH "$patch" 's/^#define QUENVALE_VERSION_PATCH .*$/&\n#  define QUENVALE_VERSION_PATCH 7/'

[ "$failures" -eq 0 ] || exit 1
echo "header version check: 7 cases as expected"
