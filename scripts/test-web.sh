#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and tests it: in Node, bit for bit against the
# native library; in headless Chromium, the page that scripts/web.sh serves.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web-test

# The native tree: release, or the one named by QUENVALE_NATIVE_PRESET (the
# test command's, so that its objects are built once).
preset=${QUENVALE_NATIVE_PRESET:-release}
export QUENVALE_NATIVE_PRESET=$preset
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs" \
  --target quenvale_web_files quenvale_web_reference_render quenvale_cli >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "$jobs" >/dev/null

# Static checks first: ESLint's recommended rules, no-undef among them, over
# every script under web/ (web/eslint.config.js); any error fails the stage.
(cd web && node_modules/.bin/eslint --max-warnings 0 .)
echo "eslint: every script under web/ passed"
# The browser tests each start a server and a Chromium of their own: a few at a time.
timeout 1200 node --test --test-concurrency=3 web/tests/lint.test.js web/tests/wrapper.test.js web/tests/page.test.js web/tests/page-formats.test.js \
  web/tests/page-long.test.js web/tests/page-screens.test.js web/tests/page-offline.test.js web/tests/bench.test.js
