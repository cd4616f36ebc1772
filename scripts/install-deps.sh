#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that the demo or the test suite needs, and only
# those that are missing. Usage: scripts/install-deps.sh demo|test
set -euo pipefail

demo_packages=(g++ cmake make pkg-config)
test_packages=("${demo_packages[@]}" binutils libgtest-dev libbenchmark-dev)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
