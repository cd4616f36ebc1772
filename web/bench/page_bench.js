// SPDX-License-Identifier: MIT
// The page's whole-file render in Chromium, as a musician meets it: a
// ten-minute stereo file at 44.1 kHz chosen through the file input, timed
// until it is downloadable (decoding included), and the worker's render of
// it alone (the module on whole blocks, as the worker measures it), best of
// several renders started by a change of the delay; the longest task on the
// page's thread meanwhile (a PerformanceObserver for long tasks), and the
// renderer's peak resident memory (the page and its worker, read from the
// process, not from the JavaScript heap) against the file's 16-bit size.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { demoInput, launchBrowser, startServer, stopServer } from '../tests/browser.js';
import { temporaryFolder } from '../tests/native.js';

const MINUTES = 10;
const RENDERS = 7;

// The peak resident memory of each of Chromium's renderer processes, in bytes.
function rendererPeaks(browser) {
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

// The longest task on the page's thread since the last call, in seconds.
async function longestTask(page) {
  await new Promise((resolve) => setTimeout(resolve, 300)); // the observer reports a little later
  return page.evaluate(() => {
    const longest = Math.max(0, ...window.longTasks);
    window.longTasks = [];
    return longest / 1000;
  });
}

async function timeFile(page, path) {
  const before = await page.evaluate(() => window.quenvalePage.renders);
  const started = Date.now();
  await (await page.$('#file')).uploadFile(path);
  await page.waitForFunction((n) => window.quenvalePage.renders > n, { timeout: 120000, polling: 10 }, before);
  return (Date.now() - started) / 1000;
}

// The worker's own time for each render, best of RENDERS.
async function bestRender(page) {
  let best = Infinity;
  for (let i = 0; i < RENDERS; ++i) {
    const seconds = await page.evaluate(async (step) => {
      const app = window.quenvalePage;
      const count = app.renders;
      const slider = document.getElementById('parameter-delay');
      slider.value = Number(slider.value) + step;
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      while (app.renders === count) await new Promise((resolve) => setTimeout(resolve, 5));
      return app.lastRenderSeconds;
    }, i % 2 ? -1 : 1);
    best = Math.min(best, seconds);
  }
  return best;
}

// Rows: { what, value, unit, bound }.
export async function pageTimings() {
  const folder = temporaryFolder('quenvale-page-bench-');
  const wav = join(folder, 'ten-minutes.wav');
  const flac = join(folder, 'ten-minutes.flac');
  execFileSync('sox', [demoInput, wav, 'repeat', String(MINUTES * 15 - 1)]);
  execFileSync('sox', [wav, flac]);
  const { server, address } = startServer(folder);
  const problems = [];
  const browser = await launchBrowser(folder, problems);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask', buffered: true });
    });
    await page.goto(await address, { waitUntil: 'load' });
    await page.evaluate(() => window.quenvalePage.ready);
    await longestTask(page);
    const rows = [];
    const wavSeconds = await timeFile(page, wav);
    const wavTask = await longestTask(page);
    const renderSeconds = await bestRender(page);
    const renderTask = await longestTask(page);
    // Before the FLAC file replaces it, which the collector may not have freed yet.
    const peakMemory = Math.max(...rendererPeaks(browser));
    rows.push({ what: `worker render of ${MINUTES} min stereo 44.1 kHz, best of ${RENDERS}`, value: renderSeconds, unit: 's', bound: 0.5 });
    rows.push({ what: `${MINUTES} min 16-bit WAV: chosen to downloadable`, value: wavSeconds, unit: 's', bound: 3 });
    rows.push({ what: `${MINUTES} min FLAC: chosen to downloadable`, value: await timeFile(page, flac), unit: 's', bound: 3 });
    rows.push({ what: `longest task on the page's thread: ${MINUTES} min WAV chosen to downloadable`, value: wavTask, unit: 's', bound: 0.1 });
    rows.push({ what: `longest task on the page's thread: ${RENDERS} renders started by changes`, value: renderTask, unit: 's', bound: 0.1 });
    rows.push({ what: `renderer peak resident memory, ${MINUTES} min WAV loaded and rendered ${RENDERS + 1} times, per byte of its 16-bit audio`,
      value: peakMemory / (4 * 44100 * 60 * MINUTES), unit: 'x', bound: 6 });
    if (problems.length) throw new Error(`the page reported: ${problems.join('; ')}`);
    return rows;
  } finally {
    await browser.close();
    await stopServer(server);
  }
}
