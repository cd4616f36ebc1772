// SPDX-License-Identifier: MIT
// The web benchmark as bench/README.md runs it: it builds, times both sides and
// writes its table. Its figures are not judged here; that is the benchmark's job.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { repository, temporaryFolder } from './native.js';

test('scripts/bench-web.sh writes a row of timings and a ratio for every delay, and the page\'s times in Chromium', () => {
  const table = join(temporaryFolder('quenvale-web-bench-test-'), 'bench.md');
  // A delay of each path is enough to see the table written; the figures come from every delay.
  execFileSync('bash', [join(repository, 'scripts/bench-web.sh'), '--delays', '1,8,16,90', table], { stdio: ['ignore', 'ignore', 'inherit'], timeout: 600000 });
  const rows = readFileSync(table, 'utf8').split('\n').filter((line) => /^\|\s+\d+ \|/.test(line));
  assert.deepEqual(rows.map((row) => Number(row.split('|')[1])), [1, 8, 16, 90]);
  for (const row of rows) {
    const [, , nativeNs, moduleNs, ratio] = row.split('|').map((cell) => cell.trim());
    assert.ok(Number(nativeNs) > 0 && Number(moduleNs) > 0, row);
    assert.match(ratio, /^\d+\.\d\dx$/);
  }
  // The page's rows: the worker's render and the two files, each with a
  // time; the longest tasks and the renderer's memory, each with a figure.
  const pageRows = readFileSync(table, 'utf8').split('\n').filter((line) => /^\| (worker render|10 min|longest task|renderer peak)/.test(line));
  assert.equal(pageRows.length, 6, 'six rows of the page in Chromium');
  for (const row of pageRows) assert.match(row.split('|')[2].trim(), /^\d+\.\d{3} (s|x)$/, row);
  for (const row of pageRows.slice(0, 3)) assert.ok(Number.parseFloat(row.split('|')[2]) > 0, row);
});
