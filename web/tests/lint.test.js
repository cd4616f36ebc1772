// SPDX-License-Identifier: MIT
// The lint configuration itself: the fault that once refused every non-WAV
// file (a name used outside the function that defined it) is an error in
// every kind of script under web/. scripts/lint.sh lints the scripts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { ESLint } from 'eslint';

const web = fileURLToPath(new URL('..', import.meta.url));
const eslint = new ESLint({ cwd: web });

const FAULT = `function chunks(view) {
  const magic = view.getUint8(0);
  return magic;
}
export function rateOf(view) {
  if (magic === 1) return chunks(view);
  return null;
}
`;

test('a name used where it is not defined is an error in the page, its workers, the module, its worklet and the tests', async () => {
  for (const file of ['page/formats.js', 'page/render-worker.js', 'page/service-worker.js', 'module/quenvale.js', 'module/quenvale-processor.js', 'tests/page.test.js', 'bench/web_bench.js']) {
    const [result] = await eslint.lintText(FAULT, { filePath: `${web}/${file}` });
    const undefinedNames = result.messages.filter((m) => m.ruleId === 'no-undef' && m.severity === 2);
    assert.deepEqual(undefinedNames.map((m) => m.message), ["'magic' is not defined."], file);
  }
});

