#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that the demo or the test suite needs, and only
# those that are missing, in one apt-get update and one install; for the web
# tests also the npm packages of web/package-lock.json. `test` is everything
# any stage of the test command needs, so that the command installs it all
# before its first stage and no stage depends on what a later one installs;
# the other sets serve the scripts that run one stage alone.
# Usage: scripts/install-deps.sh demo|test|windows|web|npm|web-test
set -euo pipefail

demo_packages=(g++ cmake make pkg-config libcli11-dev libsndfile1-dev libvorbis-dev libcairo2-dev ladspa-sdk lv2-dev)
# The live hosts the plug-ins are tested in.
live_host_packages=(pipewire pipewire-bin libpipewire-0.3-modules wireplumber dbus-daemon jackd2 jalv ecasound ardour
                    gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad)
# The lint stage's checkers.
lint_packages=(clang-format-14 clang-tidy-14 shellcheck pyflakes3)
# The Windows DLLs, 32- and 64-bit, with their checks (pefile; llvm-dlltool-14
# for the MSVC import libraries, with clang-14 and lld-link-14 to link a host
# against them; pkg-config for the installed .pc file; unzip for the zips) and
# Wine for each architecture.
windows_packages=(cmake make pkg-config g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest python3-pefile
                  llvm-14 clang-14 lld-14 unzip wine wine32:i386 wine64)
# The WebAssembly module (clang 14 for wasm32 with its linker and standard
# headers), the page's files from the native build, its static server, and
# xz-utils to unpack Debian's FLAC source for the page's FLAC reader.
web_packages=("${demo_packages[@]}" clang-14 lld-14 libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 wasi-libc
  libclang-rt-14-dev-wasm32 python3 xz-utils)
# The npm package of the module: npm packs it.
npm_packages=("${web_packages[@]}" nodejs npm)
# The web tests: Node with npm for puppeteer-core and TypeScript, the browser
# it drives, and sox and ffmpeg, which make the files of every format the page
# reads.
web_test_packages=("${npm_packages[@]}" chromium sox ffmpeg)
core_test_packages=("${demo_packages[@]}" binutils python3 libgtest-dev libbenchmark-dev sox lilv-utils sordi clang-14 libclang-rt-14-dev ffmpeg
               man-db bash-completion "${live_host_packages[@]}" "${lint_packages[@]}"
               pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-soundfile python3-distributed python3-dev)
# Ardour: its VST3 scanner and its headless Lua session host load the plug-ins.
core_test_packages+=(ardour)
# SIMDe: the AVX-512 intrinsics emulated, so that the tests run that target's code on any machine.
core_test_packages+=(libsimde-dev)
# mypy's stubtest: the Python module's stubs (.pyi) against the built extension.
core_test_packages+=(python3-mypy)
# ss, by which the cluster test sees every socket the Dask services listen on.
core_test_packages+=(iproute2)
# The packaging stage: building the Debian packages (debian/control's
# Build-Depends are the core tests' own), lintian, and the Debian 12 root.
packaging_packages=(dpkg-dev debhelper dh-python fakeroot lintian debootstrap)
# The test command's stages together: one set, installed before the first.
test_packages=("${core_test_packages[@]}" "${windows_packages[@]}" "${web_test_packages[@]}" "${packaging_packages[@]}")

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  npm) wanted=("${npm_packages[@]}") ;;
  web-test) wanted=("${web_test_packages[@]}") ;;
  *) echo "usage: $0 demo|test|windows|web|npm|web-test" >&2; exit 2 ;;
esac

# Node and npm from elsewhere (NodeSource ships npm inside its nodejs) serve
# as well as Debian's, which would conflict with them.
declare -A provided_by_command=([nodejs]=node [npm]=npm)
missing=()
for package in "${wanted[@]}"; do
  command_name="${provided_by_command[$package]:-}"
  [ -n "$command_name" ] && command -v "$command_name" >/dev/null && continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "installing: ${missing[*]}"
  # 32-bit packages such as wine32:i386 need their architecture enabled first.
  if [[ " ${missing[*]} " == *':i386 '* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The web tests' npm packages (puppeteer-core drives the system's Chromium and
# never downloads a browser), installed when missing or older than the lock,
# so that a benchmark run beside the web tests leaves their packages alone.
case "$1" in
  test | web-test)
    cd "$(dirname "$0")/.."
    if ! [ web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
      echo "installing: web/package-lock.json's npm packages"
      PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix web --no-audit --no-fund --loglevel=error >/dev/null
    fi
    ;;
esac
