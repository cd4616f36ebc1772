// SPDX-License-Identifier: MIT
// Installable and offline, in Chromium: the page has a manifest and a service
// worker that Chromium finds no installability error in, and once opened it
// loads and renders with its server stopped (by its PID), FLAC files too.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { demoInput, nativeRender, pageOutput, pageSession, pageSettings, sameSamples, stopServer, upload, waitForRenders } from './browser.js';

const session = pageSession('quenvale-page-offline-');
let page;

before(async () => {
  await session.ready;
  page = session.page;
  // Installed and in control, with every file of the site stored.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
});

test('Chromium finds no installability error in the page', async () => {
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { url, errors } = await session.send('Page.getAppManifest');
  assert.match(url, /manifest\.webmanifest$/);
  assert.deepEqual(errors, []);
});

test('the service worker stores the page, the module and the demo material', async () => {
  const stored = await page.evaluate(async () => {
    const cache = await caches.open('quenvale');
    return (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1));
  });
  for (const file of ['page/', 'page/index.html', 'page/app.js', 'page/render-worker.js', 'module/quenvale.js', 'module/quenvale-processor.js',
    'module/quenvale.wasm', 'page/parameters.json', 'page/demo-in.wav', 'page/manifest.webmanifest', 'page/flac.js', 'page/flac.wasm']) {
    assert.ok(stored.includes(file), `${file} stored: ${stored.join(' ')}`);
  }
});

test('with the server stopped, the page reloads and renders the demo material and a FLAC file as the command does', async () => {
  await stopServer(session.server);
  await assert.rejects(fetch(session.address), 'the server is gone');
  await page.reload({ waitUntil: 'load' });
  await page.evaluate(() => window.quenvalePage.ready);
  await page.click('#demo');
  await waitForRenders(page, 1);
  sameSamples(await pageOutput(page), nativeRender(session.folder), 'the render offline');
  const flac = join(session.folder, 'offline.flac');
  execFileSync('sox', [demoInput, flac, 'trim', '0', '1']);
  await upload(page, flac);
  sameSamples(await pageOutput(page), nativeRender(session.folder, await pageSettings(page), flac), 'a FLAC file offline');
  assert.deepEqual(session.problems, []);
});
