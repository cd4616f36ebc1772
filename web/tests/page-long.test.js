// SPDX-License-Identifier: MIT
// A ten-minute stereo file at 44.1 kHz in Chromium: the page stays
// responsive (no task over 100 ms, from a PerformanceObserver for long tasks),
// a change cancels the render under way, Download right after a change gives
// the new settings, the renderer's resident memory (the page and its worker,
// read from the process, not from the JavaScript heap) stays within six times
// the file's 16-bit size, and it plays. How fast it is downloadable is measured
// by the web benchmark, which writes it to its figures file.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { demoInput, download, pageSession, renders, table, waitForRenders } from './browser.js';
import { native } from './native.js';

const MINUTES = 10;
const session = pageSession('quenvale-page-long-', {
  prepare: (page) => page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => Math.round(e.duration))))
      .observe({ type: 'longtask', buffered: true });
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

// The peak resident memory of each of Chromium's renderer processes, in bytes.
function rendererPeaks() {
  const browserPid = browser.process().pid;
  const peaks = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!command.includes('--type=renderer')) continue;
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      const parent = Number(/^PPid:\s+(\d+)/m.exec(status)[1]);
      const ancestry = [parent, Number(/^PPid:\s+(\d+)/m.exec(readFileSync(`/proc/${parent}/status`, 'utf8'))[1])];
      if (!ancestry.includes(browserPid)) continue;
      peaks.push(Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) * 1024);
    } catch {
      // a process that ended meanwhile
    }
  }
  return peaks;
}

// SHA-256 of the page's latest render, computed in the page: a long render
// is too big to bring over whole.
const pageDigest = async () => {
  // What the test itself runs in the page from here on is not the page's own work.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 300)); // the observer reports a little later
  await settle();
  const longTasks = await page.evaluate(() => window.longTasks.filter((ms) => ms > 100));
  const digest = await page.evaluate(async () => {
  const { output } = window.quenvalePage;
  const digest = await crypto.subtle.digest('SHA-256', output);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  });
  assert.deepEqual(longTasks, [], 'tasks over 100 ms');
  await settle();
  await page.evaluate(() => (window.longTasks = []));
  return digest;
};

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

test('a ten-minute file loads and renders as the command renders it, without a long task', async () => {
  const started = Date.now();
  await (await page.$('#file')).uploadFile(long);
  await waitForRenders(page, 1, 120000);
  console.log(`# ten minutes loaded and rendered ${Date.now() - started} ms after it was chosen (the benchmark holds the bound)`);
  assert.match(await page.$eval('#status', (s) => s.textContent), /^long\.wav: 2 channels, 44100 Hz, 600\.00 s/);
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
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await page.evaluate(() => window.longTasks.filter((ms) => ms > 100)), []);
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

test('the renderer, page and worker together, stayed within six times the file\'s 16-bit size', () => {
  const sixteenBitSize = 4 * 44100 * 60 * MINUTES;
  const peaks = rendererPeaks();
  assert.ok(peaks.length > 0, 'a renderer process');
  const peak = Math.max(...peaks);
  console.log(`# renderer peak resident memory ${(peak / 2 ** 20).toFixed(0)} MiB, ${(peak / sixteenBitSize).toFixed(2)}x the file's 16-bit size`);
  assert.ok(peak <= 6 * sixteenBitSize, `peak ${peak} bytes`);
});

// Not held to the long-task bound: creating an AudioContext takes headless
// Chromium about 100 ms of the page's thread (it opens the audio output), a
// single call that the page cannot split.
test('the ten-minute file plays, handed to the worklet in slices, and Stop ends it', async () => {
  await page.click('#play');
  await page.waitForFunction(() => window.quenvalePage.live?.context.currentTime > 0.2, { timeout: 60000 });
  await page.click('#play');
  assert.equal(await page.evaluate(() => window.quenvalePage.live), null);
  assert.deepEqual(problems, []);
  // Playing holds the material once more, in the worklet.
  const peak = Math.max(...rendererPeaks());
  console.log(`# renderer peak resident memory once played ${(peak / 2 ** 20).toFixed(0)} MiB, ${(peak / (4 * 44100 * 60 * MINUTES)).toFixed(2)}x the file's 16-bit size`);
});
