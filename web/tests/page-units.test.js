// SPDX-License-Identifier: MIT
// How the page writes lengths of time and counts, in Node: as a player
// shows a time (m:ss.ss, minutes past 59 going on), and a count of one
// without a plural.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { countOf, describeDuration } from '../page/units.js';

test('lengths of time read as m:ss.ss', () => {
  const cases = [[0, '0:00.00'], [1.5, '0:01.50'], [59.994, '0:59.99'], [59.996, '1:00.00'], [61.25, '1:01.25'], [600, '10:00.00'], [3600, '60:00.00']];
  for (const [seconds, text] of cases) assert.equal(describeDuration(seconds), text, `${seconds} s`);
});

test('a count of one has no plural', () => {
  assert.deepEqual([0, 1, 2].map((n) => countOf(n, 'frame')), ['0 frames', '1 frame', '2 frames']);
});
