// SPDX-License-Identifier: MIT
// The transport, in Chromium: a playhead on the overview that a click or
// the keys move (← and → by 5 s, Home, End) and Space plays and stops from;
// the worklet plays the material from there as the command renders it from
// there; and play, position, bypass and download stay in view beside every
// slider at laptop and phone sizes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { demoInput, nativeRender, pageSamples, pageSession, upload } from './browser.js';

const session = pageSession('quenvale-page-transport-');
const { folder, problems } = session;
const RATE = 44100;
const SECONDS = 20;
let page;
let material;

before(async () => {
  await session.ready;
  page = session.page;
  material = join(folder, 'twenty.wav');
  execFileSync('sox', [demoInput, material, 'repeat', String(SECONDS / 4 - 1)]);
  await upload(page, material);
});

const time = (frame) => {
  const hundredths = Math.round((frame / RATE) * 100);
  return `${Math.floor(hundredths / 6000)}:${((hundredths % 6000) / 100).toFixed(2).padStart(5, '0')}`;
};
const shown = () => page.evaluate(() => ({
  playhead: window.quenvalePage.playhead,
  position: document.getElementById('position').textContent,
  valueText: document.getElementById('overview').getAttribute('aria-valuetext'),
  line: document.getElementById('playhead').getBoundingClientRect().left - document.getElementById('overview').getBoundingClientRect().left,
  width: document.getElementById('overview').getBoundingClientRect().width,
}));

test('a click or a key moves the playhead, and the position shows where it is', async () => {
  const frames = SECONDS * RATE;
  const overview = await page.$('#overview');
  await overview.click(); // scrolled into view, in its middle
  const box = await overview.boundingBox();
  const clicked = await shown();
  assert.ok(Math.abs(clicked.playhead - frames / 2) <= frames / box.width, `a click half way: frame ${clicked.playhead}`);
  assert.equal(clicked.position, `${time(clicked.playhead)} / 0:20.00`);
  assert.ok(Math.abs(clicked.line - clicked.width / 2) <= 2, `the line half way: ${clicked.line} of ${clicked.width}`);
  // key, the frame after it, from the one before.
  const cases = [['Home', 0], ['ArrowRight', 5 * RATE], ['ArrowRight', 10 * RATE], ['ArrowLeft', 5 * RATE], ['End', frames - 1],
    ['ArrowRight', frames - 1], ['Home', 0], ['ArrowLeft', 0]];
  await page.focus('#overview');
  for (const [key, frame] of cases) {
    await page.keyboard.press(key);
    const after = await shown();
    assert.equal(after.playhead, frame, key);
    assert.equal(after.position, `${time(frame)} / 0:20.00`, key);
    assert.equal(after.valueText, time(frame), `${key}: what a screen reader hears`);
  }
});

test('the worklet plays from the playhead as the command renders the material from there', async () => {
  const start = 7 * RATE + 123;
  const played = await pageSamples(page, `(async () => {
    const app = window.quenvalePage;
    const length = app.material.frames - ${start};
    const context = new OfflineAudioContext({ numberOfChannels: 2, length, sampleRate: app.material.rate });
    const node = await app.playbackNode(context, false, ${start});
    node.connect(context.destination);
    const rendered = await context.startRendering();
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    const { toSample } = await import('../module/quenvale.js');
    return Int16Array.from({ length: 2 * length }, (_, i) => toSample((i % 2 ? right : left)[i >> 1]));
  })()`);
  const rest = join(folder, 'from-start.wav');
  execFileSync('sox', [material, rest, 'trim', `${start}s`]);
  const expected = nativeRender(folder, {}, rest);
  assert.equal(played.length, expected.length);
  assert.ok(played.every((sample, i) => sample === expected[i]), 'the same samples');
});

test('Space plays from the playhead and stops, and Play goes on from where it stopped', async () => {
  await page.focus('#overview');
  await page.keyboard.press('Home');
  for (let i = 0; i < 2; ++i) await page.keyboard.press('ArrowRight'); // 10 s
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.quenvalePage.live?.context.currentTime > 0.3, { timeout: 60000 });
  assert.equal(await page.$eval('#play', (b) => b.textContent), 'Stop');
  await page.keyboard.press('Space');
  const stopped = await shown();
  assert.equal(await page.evaluate(() => window.quenvalePage.live), null, 'stopped');
  assert.ok(stopped.playhead > 10 * RATE, `stopped after the start: ${stopped.position}`);
  assert.equal(stopped.position, `${time(stopped.playhead)} / 0:20.00`);
  assert.deepEqual(problems, []);
});

for (const [width, height] of [[1280, 800], [390, 844]]) {
  test(`at ${width}x${height}, play, position, bypass and download are in view beside every slider`, async () => {
    await page.setViewport({ width, height });
    const sliders = await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((input) => input.id));
    for (const id of sliders) {
      const view = await page.$eval(`#${id}`, (slider) => {
        slider.scrollIntoView({ block: 'center' });
        const inView = (element) => {
          const box = element.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth && box.height > 0;
        };
        const box = slider.getBoundingClientRect();
        return {
          transport: ['play', 'position', 'bypass', 'download'].filter((name) => !inView(document.getElementById(name))),
          slider: inView(slider) && document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === slider,
        };
      });
      assert.deepEqual(view, { transport: [], slider: true }, id);
    }
    await page.setViewport({ width: 1100, height: 1600 });
  });
}
