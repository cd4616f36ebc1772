#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly module and tests it: in Node, bit for bit against the
# native library; in headless Chromium, the page that scripts/web.sh serves;
# its npm package installed into a project of its own, in both.
# ESLint over the scripts is scripts/lint.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web-test

scripts/build-web-trees.sh quenvale_web_files quenvale_web_reference_render quenvale_cli

# The browser tests each start a server and a Chromium of their own: a few at a time.
timeout 1200 node --test --test-concurrency=3 web/tests/lint.test.js web/tests/wrapper.test.js web/tests/page.test.js web/tests/page-formats.test.js \
  web/tests/page-damaged.test.js web/tests/page-controls.test.js web/tests/page-units.test.js web/tests/page-settings.test.js \
  web/tests/page-transport.test.js web/tests/page-screenshots.test.js web/tests/page-live.test.js \
  web/tests/page-long.test.js web/tests/page-screens.test.js web/tests/page-offline.test.js web/tests/bench.test.js \
  web/tests/npm-package.test.js
