// SPDX-License-Identifier: MIT
// A ten-minute stereo file at 44.1 kHz in Chromium: it renders as the command
// renders it, a change cancels the render under way, Download right after a
// change gives the new settings, and it plays. How fast it is downloadable,
// the longest task on the page's thread and the renderer's peak memory
// depend on the machine and its load: the web benchmark measures them and
// writes them to its figures file.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { linkSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { demoInput, download, pageSession, renders, table, waitForRenders } from './browser.js';
import { native } from './native.js';

const MINUTES = 10;
const session = pageSession('quenvale-page-long-', {
  prepare: (page) => page.evaluateOnNewDocument(() => {
    // A slower machine, while window.slowRenders holds: each finished render
    // reaches the page that many milliseconds late; its progress does not.
    window.slowRenders = 0;
    const Original = window.Worker;
    window.Worker = class extends Original {
      set onmessage(listener) {
        super.onmessage = (event) => {
          if (window.slowRenders && event.data.output) setTimeout(() => listener(event), window.slowRenders);
          else listener(event);
        };
      }
    };
  }),
});
const { folder, problems } = session;
let browser;
let page;
let long;

// SHA-256 of the page's latest render, computed in the page: a long render
// is too big to bring over whole.
const pageDigest = () => page.evaluate(async () => {
  const { output } = window.quenvalePage;
  const digest = await crypto.subtle.digest('SHA-256', output);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
});

// The same of the command's render, as the 16-bit samples of its WAV file.
function nativeDigest(overrides) {
  const output = join(folder, 'native.wav');
  const options = Object.entries(overrides).flatMap(([symbol, value]) => [`--${symbol.replaceAll('_', '-')}`, String(value)]);
  execFileSync(native.cli, [long, output, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  return fileDigest(output);
}

function fileDigest(wav) {
  const raw = execFileSync('sox', [wav, '-t', 'raw', '-e', 'signed-integer', '-b', '16', '-L', '-'], { maxBuffer: 1 << 30 });
  return createHash('sha256').update(raw).digest('hex');
}

before(async () => {
  await session.ready;
  ({ browser, page } = session);
  long = join(folder, 'long.wav');
  // The demo material's four seconds, over and over, for ten minutes.
  execFileSync('sox', [demoInput, long, 'repeat', String(MINUTES * 15 - 1)]);
});

test('a ten-minute file loads and renders as the command renders it', async () => {
  const started = Date.now();
  await (await page.$('#file')).uploadFile(long);
  await waitForRenders(page, 1, 120000);
  console.log(`# ten minutes loaded and rendered ${Date.now() - started} ms after it was chosen (the benchmark holds the bound)`);
  assert.match(await page.$eval('#status', (s) => s.textContent), /^long\.wav: 2 channels, 44100 Hz, 10:00\.00/);
  assert.equal(await pageDigest(), nativeDigest({}));
  assert.deepEqual(problems, []);
});

// The page's settings as the key of its latest output.
const settingsOf = (delay) => `:${[delay, ...table.slice(1).map((p) => p.default)].join(',')}`;

test('five quick nudges cancel the renders they overtake, and the last value counts', async () => {
  const count = await renders(page);
  await page.focus('#parameter-delay');
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
  const delay = table[0].default + 5;
  await page.waitForFunction((settings) => window.quenvalePage.outputSettings.endsWith(settings), { timeout: 60000 }, settingsOf(delay));
  const finished = (await renders(page)) - count;
  assert.ok(finished >= 1 && finished <= 5, `${finished} renders finished for five nudges`);
  assert.equal(await pageDigest(), nativeDigest({ delay }));
});

test('a change while the worker renders stops that render at once', async () => {
  // The second change goes out as soon as the worker reports progress on
  // the first: the first must then end unfinished.
  const result = await page.evaluate(async () => {
    const app = window.quenvalePage;
    const [renders, cancelled] = [app.renders, app.cancelled];
    const slider = document.getElementById('parameter-delay');
    const move = (value) => {
      slider.value = value;
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const progress = document.getElementById('progress');
    let reported = false;
    new MutationObserver((_, observer) => {
      if (reported || progress.value === 0) return;
      reported = true;
      observer.disconnect();
      move(Number(slider.value) - 1);
    }).observe(progress, { attributes: true });
    move(Number(slider.value) - 1);
    while (app.renders === renders) await new Promise((resolve) => setTimeout(resolve, 5));
    return { finished: app.renders - renders, cancelled: app.cancelled - cancelled, reported, settings: app.outputSettings };
  });
  assert.deepEqual(result, { finished: 1, cancelled: 1, reported: true, settings: result.settings });
  assert.ok(result.settings.endsWith(settingsOf(table[0].default + 3)), result.settings);
  assert.equal(await pageDigest(), nativeDigest({ delay: table[0].default + 3 }));
});

test('Download right after a change gives the file with the new settings, and says it is rendering them', async () => {
  await page.evaluate(() => {
    window.notes = [];
    const note = document.getElementById('download-note');
    new MutationObserver(() => window.notes.push(note.textContent)).observe(note, { childList: true, characterData: true, subtree: true });
  });
  await page.focus('#parameter-delay');
  await page.keyboard.press('End');
  const file = await download(browser, page, join(folder, 'downloads'));
  assert.equal(fileDigest(file), nativeDigest({ delay: 90 }));
  assert.ok(statSync(file).size === 44 + 4 * 44100 * 60 * MINUTES, 'the whole file, 16-bit stereo');
  assert.ok((await page.evaluate(() => window.notes)).includes('Rendering the settings on screen for the download…'));
});

test('a render that takes over half a second shows its progress, and the progress goes once it is done', async () => {
  await page.evaluate(() => (window.slowRenders = 1500));
  const count = await renders(page);
  await page.focus('#parameter-feedback');
  await page.keyboard.press('ArrowRight');
  const shown = await page.waitForFunction(() => {
    const row = document.getElementById('progress-row');
    return !row.hidden && { value: document.getElementById('progress').value, label: row.textContent.trim() };
  }, { timeout: 10000 });
  const { value, label } = await shown.jsonValue();
  assert.ok(value > 0.9, `the progress the worker reported: ${value}`);
  assert.match(label, /^Rendering the whole file/);
  await waitForRenders(page, count + 1);
  assert.equal(await page.$eval('#progress-row', (row) => row.hidden), true, 'the progress goes');
  await page.evaluate(() => (window.slowRenders = 0));
});

test('the ten-minute file plays, handed to the worklet in slices, and Stop ends it', async () => {
  await page.click('#play');
  await page.waitForFunction(() => window.quenvalePage.live?.context.currentTime > 0.2, { timeout: 60000 });
  await page.click('#play');
  assert.equal(await page.evaluate(() => window.quenvalePage.live), null);
  assert.deepEqual(problems, []);
});

// Chooses the file at `path` and, at the first progress its decode shows, does `then` in the page ('demo': choose the demo material,
// 'cancel': click Cancel loading); resolves once the decode has stopped,
// with what the status said after that.
async function interruptDecode(path, then) {
  await page.evaluate((then) => {
    const app = window.quenvalePage;
    const status = document.getElementById('status');
    window.interrupted = { abandoned: app.abandoned, said: [] };
    let acted = false;
    new MutationObserver(() => {
      if (acted) return window.interrupted.said.push(status.textContent);
      if (!/… \d+ %$/.test(status.textContent)) return;
      acted = true;
      document.getElementById(then === 'demo' ? 'demo' : 'cancel-load').click();
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }, then);
  await (await page.$('#file')).uploadFile(path);
  await page.waitForFunction(() => window.quenvalePage.abandoned > window.interrupted.abandoned, { timeout: 120000 });
}

test('choosing another file while a long one decodes stops that decode, and nothing of it shows', async () => {
  const deep = join(folder, 'long24.wav');
  execFileSync('sox', [long, '-b', '24', deep]);
  const count = await renders(page);
  await interruptDecode(deep, 'demo');
  await waitForRenders(page, count + 1);
  const said = await page.evaluate(() => window.interrupted.said);
  assert.ok(said.every((text) => !text.includes('long24')), said.join(' | '));
  assert.match(await page.$eval('#status', (s) => s.textContent), /^demo-in\.wav: /);
  assert.equal(await page.evaluate(() => window.quenvalePage.material.name), 'demo-in.wav');
  assert.equal(await page.$eval('#cancel-load', (b) => b.hidden && b.getClientRects().length === 0), true, 'Cancel loading gone');

  // Cancel loading, at the first progress shown, keeps the file before. A
  // file input sees no change in the same file chosen again: another name.
  const again = join(folder, 'again24.wav');
  linkSync(deep, again);
  await interruptDecode(again, 'cancel');
  assert.equal(await page.$eval('#status', (s) => s.textContent), 'Loading again24.wav was cancelled. demo-in.wav stays loaded.');
  assert.equal(await page.evaluate(() => window.quenvalePage.material.name), 'demo-in.wav');
  assert.equal(await page.$eval('#cancel-load', (b) => b.hidden && b.getClientRects().length === 0), true, 'Cancel loading gone');
  assert.deepEqual(problems, []);
});
