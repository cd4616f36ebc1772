#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and the page's files and serves the page on
# 127.0.0.1, on a free port that the system picks unless --port names one.
# Stop it with Ctrl-C. With --out DIR it writes the page's files into DIR
# instead, for a static host, and serves nothing.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

port=0
out=
case "${1:-}" in
  "") ;;
  --port) port="${2:?--port needs a number}" ;;
  --out) out="${2:?--out needs a folder}"; [[ "$out" = /* ]] || out="$caller/$out" ;;
  *) echo "usage: $0 [--port N | --out DIR]" >&2; exit 2 ;;
esac
[[ "$port" =~ ^[0-9]+$ ]] || { echo "$0: not a port number: $port" >&2; exit 2; }

scripts/install-deps.sh web
# One build of the two trees at a time: the web tests run this script and
# the benchmark's side by side.
mkdir -p build
exec {build_lock}>build/.web-build.lock
flock "$build_lock"
# The native tree: release, or the one named by QUENVALE_NATIVE_PRESET (the
# test command's, so that its objects are built once).
preset=${QUENVALE_NATIVE_PRESET:-release}
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs" --target quenvale_web_files >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "$jobs" >/dev/null
exec {build_lock}>&-

# The page's own files (every script but the lint configuration), the
# module and the build's files, and their list, which the service worker
# stores for offline use.
page_files=(web/index.html web/style.css web/manifest.webmanifest web/icon.svg)
for script in web/*.js; do [ "$script" = web/eslint.config.js ] || page_files+=("$script"); done
page_files+=(build/wasm/quenvale.wasm "build/$preset/web/parameters.json" "build/$preset/web/demo-in.wav")
write_site() {
  cp "${page_files[@]}" "$1"/
  printf '%s\n' "${page_files[@]##*/}" | python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))' >"$1/site-files.json"
}

if [ -n "$out" ]; then
  mkdir -p "$out"
  write_site "$out"
  echo "The page's files are in $out: publish that folder on a static HTTPS host."
  exit 0
fi

# A folder of this server's own, so that servers started side by side never
# serve each other's half-copied files; removed when the server stops.
site=$(mktemp -d "${TMPDIR:-/tmp}/quenvale-web.XXXXXX")
trap 'rm -rf "$site"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
write_site "$site"

echo "Serving Quenvale's page from $site; open the address below in a browser, Ctrl-C stops."
python3 -u -m http.server --bind 127.0.0.1 --directory "$site" "$port"
