// SPDX-License-Identifier: MIT
// The npm package in a project of its own (npm_package.sh packs it, installs
// the tarball without the network and type-checks a consumer), rendering the
// demo material equal to the quenvale command: from Node, and in Chromium
// from the project's page without a bundler, on the page's thread and through
// the AudioWorklet processor, served on a private port of 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { after, before, test } from 'node:test';

import { decodedSamples, demoInput, launchBrowser, nativeRender, pageSamples, sameSamples, table, TIME_LIMIT_MS } from './browser.js';
import { repository, temporaryFolder } from './native.js';

const folder = temporaryFolder('quenvale-npm-package-');
const project = join(folder, 'my-app');
const input = join(project, 'in.raw');

// The settings each side renders with: the defaults, and a delay of each of
// the module's paths (spans, runs of 8, runs of 16) with other values.
const settings = [{}, { delay: 3, threshold_gain: 5 }, { delay: 8, feedback: 100 }, { delay: 57, replacement_level: 20, offset: 60 }];
const parameterList = (overrides) => table.map((p) => overrides[p.symbol] ?? p.default).join(',');

before(() => {
  execFileSync('bash', [join(repository, 'web/tests/npm_package.sh'), folder], { stdio: ['ignore', 'ignore', 'inherit'], timeout: TIME_LIMIT_MS });
  writeFileSync(input, decodedSamples(demoInput));
});

test('the package holds its entry, types, worklet processor, module and licence, at the version of the build', () => {
  const installed = join(project, 'node_modules/quenvale');
  const manifest = JSON.parse(readFileSync(join(installed, 'package.json'), 'utf8'));
  const cmakeVersion = /project\(Quenvale VERSION ([0-9.]+)/.exec(readFileSync(join(repository, 'CMakeLists.txt'), 'utf8'))?.[1];
  assert.equal(manifest.version, cmakeVersion);
  assert.deepEqual(Object.keys(manifest.exports['.']), ['types', 'browser', 'node', 'default']);
  for (const file of ['quenvale.js', 'quenvale.d.ts', 'quenvale-processor.js', 'quenvale.wasm', 'LICENSE']) {
    assert.ok(readFileSync(join(installed, file)).length > 0, file);
  }
});

test('a project renders with the installed package from Node equal to the quenvale command', () => {
  for (const overrides of settings) {
    const output = join(folder, 'node-out.raw');
    execFileSync('node', ['render.js', input, output, parameterList(overrides)], { cwd: project, stdio: ['ignore', 'ignore', 'inherit'] });
    const bytes = readFileSync(output);
    const rendered = new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    sameSamples(rendered, nativeRender(folder, overrides), `Node, ${JSON.stringify(overrides)}`);
  }
});

// The project's folder over HTTP, as any static server gives it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json' };
let server;
let browser;
const problems = [];

before(async () => {
  server = createServer((request, response) => {
    const path = resolve(project, '.' + decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    let body;
    try {
      if (!path.startsWith(project + sep)) throw new Error('outside the project');
      body = readFileSync(path);
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' }).end(body);
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  browser = await launchBrowser(folder, problems);
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('the project\'s page loads the package without a bundler and renders equal to the quenvale command, on its thread and in the AudioWorklet', async () => {
  const page = await browser.newPage();
  for (const overrides of settings) {
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?parameters=${parameterList(overrides)}`, { waitUntil: 'load' });
    const expected = nativeRender(folder, overrides);
    sameSamples(await pageSamples(page, 'window.onPage'), expected, `page, ${JSON.stringify(overrides)}`);
    sameSamples(await pageSamples(page, 'window.inWorklet'), expected, `worklet, ${JSON.stringify(overrides)}`);
  }
  assert.deepEqual(problems, []);
});
