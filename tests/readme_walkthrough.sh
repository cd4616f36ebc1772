#!/bin/sh
# SPDX-License-Identifier: MIT
# Follows the README literally in a fresh copy of the tree: the demo, the
# plain build and install (with DESTDIR, so nothing reaches the machine's
# /usr/local), the command's examples with the installed quenvale, a host
# built through pkg-config, and the plug-ins in sox, lv2info, lv2apply,
# GStreamer and ecasound.
# Each README command stands below as a line of its own, as written, which is
# what readme_commands.sh looks for. Usage: readme_walkthrough.sh SOURCE WORK
set -eu
source=$1 work=$2
fail() { echo "readme walkthrough: $1" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/tree"
# What a clone holds: the files git knows, nothing built. A tree without git
# (a source tarball, or a machine without git) is copied whole, less what
# .gitignore names from the top (the build trees, Node's packages).
if command -v git >/dev/null && git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null --files-from=- --ignore-failed-read -cf - | tar -C "$work/tree" -xf -
else
  sed -n 's#^/\(.*[^/]\)/*$#./\1#p' "$source/.gitignore" >"$work/ignored"
  tar -C "$source" --anchored --exclude-from="$work/ignored" -cf - . | tar -C "$work/tree" -xf -
fi
cd "$work/tree"
# Other work shares the machine: a few compilers at a time.
CMAKE_BUILD_PARALLEL_LEVEL=$(( $(nproc) < 6 ? $(nproc) : 6 ))
# The install root lies on a path of its own without blanks, since the
# README's `$(pkg-config ...)` splits the flags at blanks, as a shell does.
DESTDIR=$(mktemp -d /tmp/quenvale-readme-root.XXXXXX)
trap 'rm -rf "$DESTDIR"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL DESTDIR

bash scripts/demo.sh
for file in demo-in.wav demo-out.wav demo.png; do [ -s "build/demo-output/$file" ] || fail "the demo wrote no $file"; done

cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr/local && cmake --build build && cmake --install build
# The plain build looks for no test dependency.
! grep -Eq '^(GTest|benchmark)_DIR:' build/CMakeCache.txt || fail "the plain build looked for GoogleTest or Google Benchmark"
prefix=$DESTDIR/usr/local
for file in bin/quenvale share/man/man1/quenvale.1 share/bash-completion/completions/quenvale \
            lib/ladspa/quenvale-ladspa.so lib/lv2/quenvale.lv2/presets.ttl; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# The library alone, without the AVX2 paths.
cmake --preset baseline && cmake --build --preset baseline   # gives build/baseline/libquenvale.so
[ -e build/baseline/libquenvale.so.1 ] || fail "the baseline build made no libquenvale.so.1"

# The command's examples, with the installed command.
PATH=$prefix/bin:$PATH
sox build/demo-output/demo-in.wav guitar.flac
cp build/demo-output/demo-in.wav take.wav
cp build/demo-output/demo-in.wav in.wav
cp guitar.flac in.flac
mkdir recordings
cp in.wav recordings/one.wav && cp in.wav recordings/two.wav && sox in.wav -r 22050 recordings/three.wav
quenvale guitar.flac guitar-folded.wav
quenvale -d 60 -f 100 --plot take.png take.wav take.wav
quenvale --preset metallic -f 90 guitar.flac metal.wav
quenvale -j 4 --output-dir folded recordings/*.wav
quenvale --demo demo
sox in.flac -t wav - | quenvale - - | sox -t wav - out.flac
for file in guitar-folded.wav take.png metal.wav folded/one.wav folded/two.wav folded/three.wav demo/demo-out.wav \
            out.flac; do
  [ -s "$file" ] || fail "no $file"
done
cmp -s take.wav in.wav && fail "take.wav was not processed in place"
quenvale --presets | grep -q '^metallic ' || fail "--presets does not list metallic"

# A host of the installed library, through pkg-config.
cp examples/host.c my-host.c
# The .pc file names /usr/local, where the install is meant to be; the
# staged root stands in front of its paths, and the library lies in the
# folder above the .pc file's.
PKG_CONFIG_PATH=$(dirname "$(find "$DESTDIR" -name quenvale.pc)") PKG_CONFIG_SYSROOT_DIR=$DESTDIR
export PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
# shellcheck disable=SC2046 # pkg-config's flags are words to split, as the README types them
cc my-host.c $(pkg-config --cflags --libs quenvale)
LD_LIBRARY_PATH=$(dirname "$PKG_CONFIG_PATH") ./a.out | grep -q "read positions after the block: 64 64" ||
  fail "the pkg-config host did not run"

# The plug-ins, from the build folder.
export LADSPA_PATH=$PWD/build/ladspa
sox -D in.wav out.wav ladspa quenvale-ladspa.so quenvale 20 2 8 32 50
cmp -s in.wav out.wav && fail "sox passed the input through"
export LV2_PATH=$PWD/build/lv2:/usr/lib/lv2
lv2info urn:quenvale:quenvale
lv2info urn:quenvale:quenvale | grep -q 'Class: *Delay Plugin' || fail "lv2info does not see the class Delay Plugin"
lv2apply -i in.wav -o out.wav -c delay 20 -c feedback 32 urn:quenvale:quenvale
cmp -s in.wav out.wav && fail "lv2apply passed the input through"

# The offline hosts, with a home and a GStreamer registry of this run's own.
HOME=$work/home GST_REGISTRY=$work/gst-registry.bin
mkdir -p "$HOME"
export HOME GST_REGISTRY
sox in.wav -t f32 dry.f32
# processed HOST: out.wav holds the effect, not the input passed through.
processed() {
  sox out.wav -t f32 wet.f32 || fail "$1 wrote no readable out.wav"
  cmp -s dry.f32 wet.f32 && fail "$1 passed the input through"
  rm out.wav
}
gst-launch-1.0 filesrc location=in.wav ! wavparse ! audioconvert dithering=none noise-shaping=none ! \
  urn-quenvale-quenvale delay=20 ! audioconvert dithering=none noise-shaping=none ! \
  audio/x-raw,format=F32LE ! wavenc ! filesink location=out.wav
processed GStreamer
ecasound -i in.wav -f:f32_le,2,48000 -o out.wav -elv2:urn:quenvale:quenvale,20,2,8,32,50,1
processed "ecasound (LV2)"
ecasound -i in.wav -f:f32_le,2,48000 -o out.wav -el:quenvale,20,2,8,32,50
processed "ecasound (LADSPA)"

# The uninstall takes back every file of the install.
cmake --build build --target uninstall   # removes what the install wrote
left=$(find "$DESTDIR" -type f)
[ -z "$left" ] || fail "left after the uninstall: $left"
echo "the README's commands work as written"
