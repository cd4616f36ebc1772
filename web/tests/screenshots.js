// SPDX-License-Identifier: MIT
// The README's pictures of the page, made from the real page: served by
// scripts/web.sh, opened in Debian's Chromium, the demo material loaded, then
// a desktop window (1280x800) and a phone (390x844) each taken as a PNG.
// Usage: node web/tests/screenshots.js FOLDER   (writes desktop.png, phone.png)
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, startServer, stopServer, waitForRenders } from './browser.js';
import { temporaryFolder } from './native.js';

export const SCREENS = [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844, isMobile: true, hasTouch: true }]];

// The pictures into `folder`; the page's console errors land in `problems`.
export async function makeScreenshots(folder, problems = []) {
  mkdirSync(folder, { recursive: true });
  const scratch = temporaryFolder('quenvale-screenshots-');
  const { server, address } = startServer(scratch);
  let browser;
  try {
    browser = await launchBrowser(scratch, problems);
    const page = await browser.newPage();
    for (const [name, viewport] of SCREENS) {
      await page.setViewport(viewport);
      await page.goto(await address, { waitUntil: 'load' });
      await page.evaluate(() => window.quenvalePage.ready);
      await page.click('#demo');
      await waitForRenders(page, 1);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: join(folder, `${name}.png`) });
    }
  } finally {
    await browser?.close();
    await stopServer(server);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node web/tests/screenshots.js FOLDER');
    process.exit(2);
  }
  const problems = [];
  await makeScreenshots(resolve(folder), problems);
  if (problems.length) {
    console.error(problems.join('\n'));
    process.exit(1);
  }
}
