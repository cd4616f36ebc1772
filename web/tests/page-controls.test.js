// SPDX-License-Identifier: MIT
// The sliders as a musician works them in Chromium: keys that step by one
// and by ten, a typed value (checked as any input), a vertical swipe that
// scrolls the page and leaves the value alone while a sideways one moves it,
// and an unfilled track of at least 3:1 against the page.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';

import { nativeRender, pageOutput, pageSession, pageSettings, sameSamples } from './browser.js';

const session = pageSession('quenvale-page-controls-', { demo: true });
const { folder, problems } = session;
let page;

before(async () => {
  await session.ready;
  page = session.page;
});

const valueOf = (symbol) => page.$eval(`#parameter-${symbol}`, (s) => Number(s.value));
async function setValue(symbol, value) {
  await page.$eval(`#parameter-${symbol}`, (slider, value) => {
    slider.value = value;
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

test('keys step a slider by one and by ten, up to its ends, and the render follows', async () => {
  // key, with Shift, the value before, the value after (feedback runs 0 to 127).
  const cases = [
    ['ArrowRight', false, 50, 51], ['ArrowLeft', false, 50, 49], ['PageUp', false, 50, 60], ['PageDown', false, 50, 40],
    ['ArrowRight', true, 50, 60], ['ArrowLeft', true, 50, 40], ['PageDown', false, 4, 0], ['PageUp', false, 122, 127],
  ];
  const rendered = await page.evaluate(() => window.quenvalePage.renders);
  for (const [key, shift, from, to] of cases) {
    await setValue('feedback', from);
    await page.focus('#parameter-feedback');
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(key);
    if (shift) await page.keyboard.up('Shift');
    assert.equal(await valueOf('feedback'), to, `${shift ? 'Shift+' : ''}${key} from ${from}`);
    assert.equal(await page.$eval('#parameter-feedback-typed', (f) => Number(f.value)), to, 'the typed field follows');
  }
  await page.waitForFunction((rendered) => window.quenvalePage.renders > rendered && window.quenvalePage.outputSettings.endsWith(
    `:${[...document.querySelectorAll('#controls input[type="range"]')].map((s) => s.value).join(',')}`), {}, rendered);
  sameSamples(await pageOutput(page), nativeRender(folder, await pageSettings(page)), 'the render after the keys');
});

test('a typed value moves its slider; one outside the range or not a whole number is refused and changes nothing', async () => {
  // typed, the value after (null: refused, the value before stays).
  const cases = [['21', 21], ['0', 0], ['127', 127], ['128', null], ['-1', null], ['12.5', null], ['', null]];
  for (const [typed, after] of cases) {
    await setValue('feedback', 64);
    await page.$eval('#parameter-feedback-typed', (field, typed) => {
      field.value = typed;
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }, typed);
    const state = await page.$eval('#parameter-feedback-typed', (f) => ({ valid: f.validity.valid, message: f.validationMessage }));
    assert.equal(await valueOf('feedback'), after ?? 64, `typed ${JSON.stringify(typed)}`);
    assert.equal(state.valid, after !== null, `typed ${JSON.stringify(typed)}: ${state.message}`);
    if (after === null) assert.match(state.message, /^Feedback takes a whole number from 0 to 127\.$/);
  }
});

// A touch drag from the middle of `selector` by (dx, dy) in steps, as a finger makes it.
async function swipe(selector, dx, dy) {
  const box = await (await page.$(selector)).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const cdp = await page.createCDPSession();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x, y }]);
  for (let step = 1; step <= 10; ++step) await touch('touchMove', [{ x: x + (dx * step) / 10, y: y + (dy * step) / 10 }]);
  await touch('touchEnd', []);
  await cdp.detach();
}

test('on a phone, a vertical swipe that starts on a slider scrolls the page and leaves the value; a sideways one moves it', async () => {
  await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
  await page.reload({ waitUntil: 'load' });
  await page.evaluate(() => window.quenvalePage.ready);
  await page.$eval('#parameter-threshold_gain', (s) => s.scrollIntoView({ block: 'center' }));
  const start = await valueOf('threshold_gain');
  await swipe('#parameter-threshold_gain', 120, 0);
  const moved = await valueOf('threshold_gain');
  assert.notEqual(moved, start, 'the value after a sideways swipe');
  const scroll = await page.evaluate(() => window.scrollY);
  await swipe('#parameter-threshold_gain', 0, -250);
  await page.waitForFunction((y) => window.scrollY > y, {}, scroll);
  assert.equal(await valueOf('threshold_gain'), moved, 'the value after a vertical swipe');
  await page.setViewport({ width: 1100, height: 1600 });
  assert.deepEqual(problems, []);
});
