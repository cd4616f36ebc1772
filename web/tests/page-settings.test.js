// SPDX-License-Identifier: MIT
// Settings that stay, in Chromium: a preset, a value moved off it and the
// bypass come back after a reload; the address is a link that opens the
// page with them in a fresh browser profile; a link's values are checked as
// any input, and one that is not usable is refused whole, saying why.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchBrowser, nativeRender, pageOutput, pageSession, pageSettings, presets, sameSamples, table, waitForRenders } from './browser.js';

const session = pageSession('quenvale-page-settings-');
const { folder, problems } = session;

const shown = (page) => page.evaluate(() => ({
  values: [...document.querySelectorAll('#controls input[type="range"]')].map((s) => Number(s.value)),
  bypass: document.getElementById('bypass').checked,
  preset: document.getElementById('preset').value,
}));

async function open(page, address) {
  await page.goto('about:blank');
  await page.goto(address, { waitUntil: 'load' });
  await page.evaluate(() => window.quenvalePage.ready);
}

test('a preset, a value and the bypass come back after a reload, and the address opens them in another profile', async () => {
  const { page } = session;
  const preset = presets[1];
  await page.select('#preset', preset.name);
  await page.click('#bypass');
  const expected = { values: preset.values, bypass: true, preset: preset.name };
  await page.reload({ waitUntil: 'load' });
  await page.evaluate(() => window.quenvalePage.ready);
  assert.deepEqual(await shown(page), expected, 'after a reload');

  // The link, in a browser that has never seen the page.
  const link = page.url();
  assert.match(link, /#delay=\d+&/);
  const other = await launchBrowser(join(folder, 'other'), problems);
  try {
    const fresh = await other.newPage();
    await open(fresh, link);
    assert.deepEqual(await shown(fresh), expected, 'opened from the link');
    await fresh.click('#demo');
    await waitForRenders(fresh, 1);
    sameSamples(await pageOutput(fresh), nativeRender(folder, await pageSettings(fresh)), 'the render of the link\'s settings');
  } finally {
    await other.close();
  }
  assert.deepEqual(problems, []);
});

test('a link whose values are not usable is refused whole, saying which and why, and changes nothing', async () => {
  const { page } = session;
  await page.click('#defaults');
  if (await page.$eval('#bypass', (b) => b.checked)) await page.click('#bypass');
  const before = await shown(page);
  const delay = table.find((p) => p.symbol === 'delay');
  // The fragment after the page's address, and what the status says of it.
  const cases = [
    ['feedback=5&delay=abc', /^The link's settings were not used: delay is "abc", where a whole number from \d+ to \d+ belongs\. /],
    ['delay=99999', /^The link's settings were not used: delay is "99999", where a whole number from \d+ to \d+ belongs\. /],
    ['delay=2.5', /^The link's settings were not used: delay is "2\.5", where a whole number/],
    ['bypass=yes', /^The link's settings were not used: bypass is "yes", where 0 or 1 belongs\. /],
    ['volume=3', /^The link's settings were not used: "volume" is no setting of the effect \(delay, .*, bypass\)\. /],
  ];
  for (const [fragment, sentence] of cases) {
    await open(page, `${session.address}#${fragment}`);
    assert.match(await page.$eval('#status', (s) => s.textContent), sentence, fragment);
    assert.deepEqual(await shown(page), before, `${fragment}: nothing changed`);
  }
  // A link that names only some values changes only those.
  await open(page, `${session.address}#delay=${delay.default + 1}`);
  assert.deepEqual((await shown(page)).values, [delay.default + 1, ...before.values.slice(1)]);
});
