// SPDX-License-Identifier: MIT
// Live input in Chromium, from a fake capture device that plays a WAV file
// made here: the input goes through the worklet, nothing is heard until
// monitoring is on, and the processed recording is, sample for sample, the
// quenvale command's render of the unprocessed one, both 16-bit WAV files
// from the worklet's own blocks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { encodeWavHeader } from '../page/wav.js';
import { decodedSamples, demoInput, nativeRender, pageSamples, pageSession, pageSettings, presets, sameSamples } from './browser.js';
import { temporaryFolder } from './native.js';

// The capture file must be there before Chromium starts.
const capture = join(temporaryFolder('quenvale-page-live-capture-'), 'capture.wav');
execFileSync('sox', ['-R', demoInput, '-r', '48000', '-b', '16', capture, 'gain', '-n', '-1']);
const session = pageSession('quenvale-page-live-', {
  browserArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${capture}`],
});
const { folder, problems } = session;
let page;

before(async () => {
  await session.ready;
  page = session.page;
});

test('the live input, recorded, gives the command\'s render of what went in, and the input as it came', async () => {
  await page.select('#preset', presets.at(-1).name);
  await page.click('#live');
  await page.waitForFunction(() => window.quenvalePage.liveInput !== null || /could not/.test(document.getElementById('live-status').textContent), { timeout: 60000 });
  assert.match(await page.$eval('#live-status', (s) => s.textContent), /^Live input at \d+ Hz/);
  assert.equal(await page.$eval('#monitor', (m) => m.checked), false, 'monitoring off until turned on');
  assert.equal(await page.evaluate(() => window.quenvalePage.liveInput.monitorGain.value), 0, 'nothing heard');
  await page.click('#monitor');
  await page.waitForFunction(() => window.quenvalePage.liveInput.monitorGain.value > 0.99, { timeout: 60000 });
  await page.click('#record');
  // A second of the input and more, as the worklet sends it.
  await page.waitForFunction(() => window.quenvalePage.liveInput.node.context.currentTime > 1.5, { timeout: 60000 });
  await page.click('#record');
  await page.waitForFunction(() => window.quenvalePage.recorded !== null, { timeout: 60000 });
  const rate = await page.evaluate(() => window.quenvalePage.recorded.rate);
  const input = await pageSamples(page, 'window.quenvalePage.recorded.input');
  const output = await pageSamples(page, 'window.quenvalePage.recorded.output');
  assert.ok(input.length >= 2 * rate, `${input.length / 2} frames recorded`);
  assert.ok(input.some((sample) => Math.abs(sample) > 8192), 'the capture file came through, loud');
  const unprocessed = join(folder, 'unprocessed.wav');
  writeFileSync(unprocessed, Buffer.concat([Buffer.from(encodeWavHeader(input.length, rate, 2)), Buffer.from(input.buffer)]));
  sameSamples(output, nativeRender(folder, await pageSettings(page), unprocessed), 'the processed recording against the command');
  // The downloads are those recordings as 16-bit WAV files.
  for (const [id, samples] of [['recorded-output', output], ['recorded-input', input]]) {
    const base64 = await page.$eval(`#${id}`, async (link) => {
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    });
    const path = join(folder, `${id}.wav`);
    writeFileSync(path, Buffer.from(base64, 'base64'));
    sameSamples(decodedSamples(path), samples, `${id}: the download`);
  }
  await page.click('#live');
  assert.equal(await page.evaluate(() => window.quenvalePage.liveInput), null);
  assert.deepEqual(problems, []);
});
