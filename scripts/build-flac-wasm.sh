#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page's FLAC reader, build/flac-wasm/flac.wasm: libFLAC's
# decoder from Debian's own source package (fetched once, through apt with a
# source list of this script's, checked by apt against Debian's signed
# index) and web/flac/flac_decoder.c, with the same clang 14 and wasi-libc as
# the effect's module.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/flac-wasm
source_package=flac
mkdir -p "$out"
exec {lock}>"$out/.lock"
flock "$lock"

if ! [ -d "$out/source/src/libFLAC" ]; then
  apt_dir=$(mktemp -d "${TMPDIR:-/tmp}/quenvale-flac-source.XXXXXX")
  trap 'rm -rf "$apt_dir"' EXIT
  codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
  echo "deb-src http://deb.debian.org/debian $codename main" >"$apt_dir/sources.list"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -qq update
  (cd "$apt_dir" && apt-get "${apt_options[@]}" -qq source --download-only "$source_package" >/dev/null)
  rm -rf "$out/source" "$out/source.new"
  mkdir "$out/source.new"
  tar -xf "$apt_dir"/"$source_package"_*.orig.tar.* -C "$out/source.new" --strip-components=1
  mv "$out/source.new" "$out/source"
fi

src=$out/source
# Built once, again only when the reader or this script changed.
if [ "$out/flac.wasm" -nt web/flac/flac_decoder.c ] && [ "$out/flac.wasm" -nt "$0" ]; then exit 0; fi
# Only the decoder's files; no Ogg, no assembly, no file functions used.
files=("$src"/src/libFLAC/{bitmath,bitreader,cpu,crc,fixed,float,format,lpc,md5,memory,stream_decoder}.c)
version=$(sed -n 's/^project(FLAC VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
clang-14 --target=wasm32-wasi -O2 -std=gnu99 -mexec-model=reactor \
  -DFLAC__NO_ASM -DFLAC__HAS_OGG=0 -DFLAC__INTEGER_ONLY_LIBRARY -DNDEBUG -DHAVE_STDINT_H -DHAVE_LROUND \
  -DPACKAGE_VERSION="\"$version\"" -DFLAC__NO_DLL -D_WASI_EMULATED_SIGNAL \
  -I "$src/include" -I "$src/src/libFLAC/include" \
  "${files[@]}" web/flac/flac_decoder.c \
  -Wl,--strip-all -Wl,--gc-sections -o "$out/flac.wasm.new"
mv "$out/flac.wasm.new" "$out/flac.wasm"
