// SPDX-License-Identifier: MIT
// The page on hour-long files in headless Chromium: a 60-minute stereo
// 44.1 kHz file, as 16-bit and 24-bit WAV and as MP3, each chosen through the
// file input in a fresh tab, timed until its download has arrived whole, with
// the peak of the summed proportional set size (PSS, from smaps_rollup) of
// all of the browser's processes meanwhile, sampled every 100 ms.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { demoInput, download, launchBrowser, startServer, stopServer } from '../tests/browser.js';
import { temporaryFolder } from '../tests/native.js';

const MINUTES = 60;
const SAMPLE_MS = 100;
const MEMORY_BOUND_GB = 1.8;

// The PSS of the browser and every process below it, in bytes.
function summedPss(browserPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), Number(/^PPid:\s+(\d+)/m.exec(readFileSync(`/proc/${entry}/status`, 'utf8'))[1]));
    } catch {
      // a process that ended meanwhile
    }
  }
  const belongs = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === browserPid) return true;
    return false;
  };
  let sum = 0;
  for (const pid of parents.keys()) {
    if (!belongs(pid)) continue;
    try {
      sum += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]) * 1024;
    } catch {
      // ended meanwhile
    }
  }
  return sum;
}

// Seconds from choosing `path` to its download having arrived, and the peak summed PSS meanwhile.
async function chooseToDownload(browser, address, path, downloads) {
  const page = await browser.newPage();
  try {
    await page.goto(address, { waitUntil: 'load' });
    await page.evaluate(() => window.quenvalePage.ready);
    let peak = summedPss(browser.process().pid);
    const sampler = setInterval(() => (peak = Math.max(peak, summedPss(browser.process().pid))), SAMPLE_MS);
    try {
      const started = Date.now();
      await (await page.$('#file')).uploadFile(path);
      await page.waitForFunction(() => window.quenvalePage.renders > 0 || document.getElementById('status').classList.contains('error'),
        { timeout: 600000, polling: 50 });
      const status = await page.$eval('#status', (s) => s.textContent);
      if (await page.$eval('#status', (s) => s.classList.contains('error'))) throw new Error(status);
      const file = await download(browser, page, downloads);
      const seconds = (Date.now() - started) / 1000;
      rmSync(file);
      return { seconds, peak: Math.max(peak, summedPss(browser.process().pid)) };
    } finally {
      clearInterval(sampler);
    }
  } finally {
    await page.close();
  }
}

// Rows: { what, value, unit, bound }.
export async function longFileRows() {
  const folder = temporaryFolder('quenvale-long-files-bench-');
  const wav16 = join(folder, 'hour-16.wav');
  const wav24 = join(folder, 'hour-24.wav');
  const mp3 = join(folder, 'hour.mp3');
  execFileSync('sox', [demoInput, wav16, 'repeat', String(MINUTES * 15 - 1)]);
  execFileSync('sox', [wav16, '-b', '24', wav24]);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-i', wav16, '-c:a', 'libmp3lame', '-b:a', '192k', mp3]);
  const { server, address } = startServer(folder);
  const problems = [];
  const browser = await launchBrowser(folder, problems);
  const rows = [];
  try {
    for (const [name, path] of [['16-bit WAV', wav16], ['24-bit WAV', wav24], ['MP3', mp3]]) {
      const { seconds, peak } = await chooseToDownload(browser, await address, path, join(folder, 'downloads'));
      rows.push({ what: `${MINUTES} min ${name}: chosen to a finished download`, value: seconds, unit: 's', bound: null });
      rows.push({ what: `${MINUTES} min ${name}: peak summed PSS of the browser's processes meanwhile`, value: peak / 1e9, unit: 'GB', bound: MEMORY_BOUND_GB });
    }
    if (problems.length) throw new Error(`the page reported: ${problems.join('; ')}`);
    return rows;
  } finally {
    await browser.close();
    await stopServer(server);
  }
}
