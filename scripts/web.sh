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
scripts/build-web-trees.sh quenvale_web_files
preset=${QUENVALE_NATIVE_PRESET:-release}

# The site is the two rooms of web/ side by side, as the page's imports name
# them: page/ (the page, its scripts and what it fetches from the native
# build) and module/ (the wrapper, the worklet and the WebAssembly module).
# Beside the service worker, the list of every file it stores for offline
# use, relative to the page.
page_files=(web/page/* "build/$preset/web/parameters.json" "build/$preset/web/demo-in.wav" build/flac-wasm/flac.wasm)
module_files=(web/module/*.js build/wasm/quenvale.wasm) # the npm package's other files stay out
write_site() {
  mkdir -p "$1/page" "$1/module"
  cp "${page_files[@]}" "$1/page/"
  cp "${module_files[@]}" "$1/module/"
  { printf '%s\n' "${page_files[@]##*/}"; printf '../module/%s\n' "${module_files[@]##*/}"; } |
    python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))' >"$1/page/site-files.json"
}

if [ -n "$out" ]; then
  mkdir -p "$out"
  write_site "$out"
  echo "The page's files are in $out: publish that folder on a static HTTPS host; the page is its page/."
  exit 0
fi

# A folder of this server's own, so that servers started side by side never
# serve each other's half-copied files; removed when the server stops.
site=$(mktemp -d "${TMPDIR:-/tmp}/quenvale-web.XXXXXX")
trap 'rm -rf "$site"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
write_site "$site"

# The server prints the page's address once it listens, with the port
# that the system picked; its request log goes to standard error.
python3 -u - "$site" "$port" <<'PYTHON'
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
with http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler) as server:
    print(f"Serving Quenvale's page on http://127.0.0.1:{server.server_port}/page/ (from {sys.argv[1]}); "
          "open it in a browser, Ctrl-C stops.")
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PYTHON
