#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that the demo or the test suite needs, and only
# those that are missing. Usage: scripts/install-deps.sh demo|test|win32
set -euo pipefail

demo_packages=(g++ cmake make pkg-config libcli11-dev libsndfile1-dev libcairo2-dev ladspa-sdk lv2-dev)
test_packages=("${demo_packages[@]}" binutils libgtest-dev libbenchmark-dev sox lilv-utils sordi jalv jackd2 clang-14 libclang-rt-14-dev ffmpeg man-db bash-completion)
win32_packages=(cmake make g++-mingw-w64-i686 googletest python3-pefile wine wine32:i386)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  win32) wanted=("${win32_packages[@]}") ;;
  *) echo "usage: $0 demo|test|win32" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "installing: ${missing[*]}"
# 32-bit packages such as wine32:i386 need their architecture enabled first.
if [[ " ${missing[*]} " == *':i386 '* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
