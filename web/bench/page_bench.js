// SPDX-License-Identifier: MIT
// The page's whole-file render in Chromium, as a musician meets it: a
// ten-minute stereo file at 44.1 kHz chosen through the file input, timed
// until it is downloadable (decoding included), and the worker's render of
// it alone (the module on whole blocks, as the worker measures it), best of
// several renders started by a change of the delay.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { demoInput, launchBrowser, startServer, stopServer } from '../tests/browser.js';
import { temporaryFolder } from '../tests/native.js';

const MINUTES = 10;
const RENDERS = 7;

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

// Rows: { what, seconds, bound }.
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
    await page.goto(await address, { waitUntil: 'load' });
    await page.evaluate(() => window.quenvalePage.ready);
    const rows = [];
    const wavSeconds = await timeFile(page, wav);
    rows.push({ what: `worker render of ${MINUTES} min stereo 44.1 kHz, best of ${RENDERS}`, seconds: await bestRender(page), bound: 0.5 });
    rows.push({ what: `${MINUTES} min 16-bit WAV: chosen to downloadable`, seconds: wavSeconds, bound: 3 });
    rows.push({ what: `${MINUTES} min FLAC: chosen to downloadable`, seconds: await timeFile(page, flac), bound: 3 });
    if (problems.length) throw new Error(`the page reported: ${problems.join('; ')}`);
    return rows;
  } finally {
    await browser.close();
    await stopServer(server);
  }
}
