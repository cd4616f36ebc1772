// SPDX-License-Identifier: MIT
// The README's pictures come from web/tests/screenshots.js: run here into a
// folder of this test's, they are PNGs of the sizes the script names, taken
// with no error on the page, and the README shows the committed ones.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { TIME_LIMIT_MS } from './browser.js';
import { repository, temporaryFolder } from './native.js';
import { makeScreenshots, SCREENS } from './screenshots.js';

// Width and height from a PNG's IHDR chunk.
function pngSize(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${path}: a PNG`);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('the screenshot script makes a desktop and a phone picture of the page, which the README shows', { timeout: TIME_LIMIT_MS }, async () => {
  const folder = temporaryFolder('quenvale-page-screenshots-');
  const problems = [];
  await makeScreenshots(folder, problems);
  assert.deepEqual(problems, []);
  const readme = readFileSync(join(repository, 'README.md'), 'utf8');
  for (const [name, { width, height }] of SCREENS) {
    assert.deepEqual(pngSize(join(folder, `${name}.png`)), { width, height }, name);
    assert.deepEqual(pngSize(join(repository, 'web', 'screenshots', `${name}.png`)), { width, height }, `the committed ${name}.png`);
    assert.ok(readme.includes(`(web/screenshots/${name}.png)`), `the README shows ${name}.png`);
  }
});
