// SPDX-License-Identifier: MIT
// The page on a phone and on a desktop in Chromium: no sideways scrolling at
// 320, 390 and 1280 px, labels above full-width controls on narrow screens,
// touch targets of at least 24 x 24 px, a focus ring of at least 3:1 against
// what lies around it, and no WCAG 2 A or AA violation that axe-core finds.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { before, test } from 'node:test';

import { pageSession } from './browser.js';

const session = pageSession('quenvale-page-screens-', { demo: true });
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
let page;

before(async () => {
  await session.ready;
  page = session.page;
});

const WIDTHS = [[320, 640], [390, 844], [1280, 800]];

for (const [width, height] of WIDTHS) {
  test(`${width} px wide: no sideways scrolling, and every target at least 24 x 24 px`, async () => {
    await page.setViewport({ width, height });
    const layout = await page.evaluate(() => {
      const root = document.documentElement;
      const targets = [...document.querySelectorAll('button, select, input:not(.visually-hidden), summary, label.button, [tabindex="0"]')]
        .filter((e) => e.getClientRects().length > 0)
        .map((e) => {
          const box = e.getBoundingClientRect();
          return { what: e.id || e.textContent.trim().slice(0, 30), width: box.width, height: box.height };
        });
      const rows = [...document.querySelectorAll('#controls .control')].map((row) => {
        const label = row.querySelector('label').getBoundingClientRect();
        const slider = row.querySelector('input[type="range"]').getBoundingClientRect();
        return { label: row.querySelector('label').textContent, labelBottom: label.bottom, sliderTop: slider.top,
          sliderWidth: slider.width, rowWidth: row.getBoundingClientRect().width };
      });
      return { scrollWidth: root.scrollWidth, clientWidth: root.clientWidth, targets, rows };
    });
    assert.ok(layout.scrollWidth <= layout.clientWidth, `page ${layout.scrollWidth} px wide in ${layout.clientWidth}`);
    for (const target of layout.targets) {
      assert.ok(target.width >= 24 && target.height >= 24, `${target.what}: ${target.width} x ${target.height}`);
    }
    for (const row of layout.rows) {
      assert.ok(row.labelBottom <= row.sliderTop, `${row.label}: the label above its slider`);
      assert.ok(row.sliderWidth >= 0.95 * row.rowWidth, `${row.label}: the slider full width (${row.sliderWidth} of ${row.rowWidth})`);
    }
  });
}

// The contrast ratio of two sRGB colours, as WCAG defines it.
function contrast(a, b) {
  const luminance = ([r, g, b]) => {
    const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

test('every control shows a focus ring of at least 3:1 against the background around it', async () => {
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluate(() => document.activeElement?.blur());
  const seen = new Set();
  for (let step = 0; step < 40; ++step) {
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const element = document.activeElement;
      if (!element || element === document.body) return null;
      // The file input is hidden; its label wears the ring.
      const shown = element.id === 'file' ? document.querySelector('label[for="file"]') : element;
      const style = getComputedStyle(shown);
      const rgb = (text) => text.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
      let around = shown.parentElement;
      while (around && getComputedStyle(around).backgroundColor.replace(/\s/g, '').match(/rgba\(.*,0\)|transparent/)) around = around.parentElement;
      const background = around ? getComputedStyle(around).backgroundColor : getComputedStyle(document.documentElement).backgroundColor;
      return { id: element.id || element.textContent.trim().slice(0, 20), style: style.outlineStyle, width: parseFloat(style.outlineWidth),
        colour: rgb(style.outlineColor), background: rgb(background) };
    });
    if (!ring || seen.has(ring.id)) continue;
    seen.add(ring.id);
    assert.notEqual(ring.style, 'none', `${ring.id}: a focus ring`);
    assert.ok(ring.width >= 2, `${ring.id}: ring ${ring.width} px`);
    const ratio = contrast(ring.colour, ring.background);
    assert.ok(ratio >= 3, `${ring.id}: focus ring contrast ${ratio.toFixed(2)}:1`);
  }
  assert.ok(seen.size >= 10, `${seen.size} controls reached by Tab`);
});

test("a slider's unfilled track shows at least 3:1 against the page", async () => {
  await page.setViewport({ width: 1280, height: 800 });
  await page.$eval('#parameter-feedback', (slider) => {
    slider.value = slider.min; // all of the track unfilled
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.scrollIntoView({ block: 'center' });
  });
  // The slider as drawn, its pixels read back in the page, down a column
  // three quarters of the way along, far from the thumb.
  const png = await (await page.$('#parameter-feedback')).screenshot({ encoding: 'base64' });
  const [track, background] = await page.evaluate(async (png) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixel = (x, y) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
    const column = Math.floor((3 * image.width) / 4);
    const rows = Array.from({ length: image.height }, (_, y) => pixel(column, y));
    const darkest = rows.reduce((a, b) => (a[0] + a[1] + a[2] <= b[0] + b[1] + b[2] ? a : b));
    return [darkest, rows[0]];
  }, png);
  const ratio = contrast(track, background);
  assert.ok(ratio >= 3, `track ${track} on ${background}: ${ratio.toFixed(2)}:1`);
});

for (const [width, height] of [[1280, 800], [390, 844]]) {
  test(`axe-core finds no WCAG 2 A or AA violation at ${width} px`, async () => {
    await page.setViewport({ width, height });
    if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
    const violations = await page.evaluate(async () => {
      const result = await window.axe.run(document, {
        runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'] },
      });
      return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    });
    assert.deepEqual(violations, []);
    assert.deepEqual(session.problems, []);
  });
}
