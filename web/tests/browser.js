// SPDX-License-Identifier: MIT
// What the browser tests share: the page served by scripts/web.sh as the
// README tells users, Debian's Chromium driven headless by puppeteer-core,
// and the quenvale command's renders that the page's are compared with.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';

import puppeteer from 'puppeteer-core';

import { native, repository, temporaryFolder } from './native.js';

export const TIME_LIMIT_MS = 240000;
export const { parameters: table, presets } = JSON.parse(readFileSync(join(native.files, 'parameters.json'), 'utf8'));
export const demoInput = join(native.files, 'demo-in.wav');

// 16-bit samples of an audio file, as sox decodes them.
export function decodedSamples(path) {
  const raw = execFileSync('sox', [path, '-t', 'raw', '-e', 'signed-integer', '-b', '16', '-L', '-'], { maxBuffer: 1 << 30 });
  return new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));
}

// The quenvale command's render of `input` with the table's defaults, changed
// by `overrides` ({ delay: 21 }, { preset: 'glitch' }), as 16-bit samples.
let nativeRenders = 0;
export function nativeRender(folder, overrides = {}, input = demoInput) {
  const output = join(folder, `native-${process.pid}-${++nativeRenders}.wav`);
  const options = Object.entries(overrides).flatMap(([symbol, value]) => [`--${symbol.replaceAll('_', '-')}`, String(value)]);
  execFileSync(native.cli, [input, output, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  const samples = decodedSamples(output);
  rmSync(output);
  return samples;
}

export function sameSamples(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: length`);
  const at = actual.findIndex((value, i) => value !== expected[i]);
  const near = (samples) => Array.from(samples.slice(Math.max(0, at - 4), at + 4)).join(' ');
  assert.equal(at, -1, `${what}: first difference at sample ${at}: ${near(actual)} instead of ${near(expected)}`);
}

// A typed array of the page's, brought over as base64: `expression` is
// evaluated in the page and gives an Int16Array.
export async function pageSamples(page, expression) {
  const base64 = await page.evaluate(async (expression) => {
    const samples = await (0, eval)(expression);
    const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, expression);
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
}

// The page's latest render.
export const pageOutput = (page) => pageSamples(page, 'window.quenvalePage.output');

// The controls' values as the quenvale command's options take them.
export async function pageSettings(page) {
  const values = await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((i) => Number(i.value)));
  return Object.fromEntries(table.map((p, i) => [p.symbol, values[i]]));
}

export const renders = (page) => page.evaluate(() => window.quenvalePage.renders);
export const waitForRenders = (page, count, timeout = 60000) =>
  page.waitForFunction((n) => window.quenvalePage.renders >= n, { timeout }, count);

// scripts/web.sh with a time limit of its own, in a process group that
// stopServer() ends; `address` resolves to the URL it prints.
export function startServer(folder, ...args) {
  const limit = String(Math.ceil((3 * TIME_LIMIT_MS) / 1000));
  const server = spawn('timeout', [limit, 'bash', join(repository, 'scripts/web.sh'), ...args], {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, TMPDIR: folder }, // the site's folder goes in ours
  });
  let log = ''; // the build's messages and the server's request log, shown only on failure
  server.stderr.on('data', (chunk) => (log = (log + chunk).slice(-20000)));
  const address = new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`scripts/web.sh printed no address: ${seen}${log}`)), TIME_LIMIT_MS);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\/page\//.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(match[0]);
      }
    });
    server.on('exit', (code) => reject(new Error(`scripts/web.sh exited with ${code}: ${seen}${log}`)));
  });
  address.catch(() => {});
  return { server, address };
}

export async function stopServer(server) {
  if (!server || server.exitCode !== null || server.signalCode) return;
  const stopped = new Promise((resolve) => server.on('exit', resolve));
  process.kill(-server.pid, 'SIGTERM');
  await stopped;
}

// Chromium with a profile in `folder`, and `extraArgs` on its command line;
// `problems` collects console errors, page errors, failed requests and HTTP
// errors of every page it opens.
export async function launchBrowser(folder, problems, extraArgs = []) {
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-gpu', '--autoplay-policy=no-user-gesture-required', ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // Chromium's sandbox refuses to run as root
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: join(folder, 'profile'),
    args,
    protocolTimeout: TIME_LIMIT_MS,
  });
  browser.on('targetcreated', async (target) => {
    const page = await target.page();
    if (!page) return;
    page.on('console', (message) => message.type() === 'error' && problems.push(`console: ${message.text()}`));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => response.status() >= 400 && problems.push(`HTTP ${response.status()}: ${response.url()}`));
  });
  return browser;
}

// A test file's server, browser and page, started before its tests and
// stopped after them: { folder, problems, server, address, browser, page,
// ready }. prepare(page) runs before the page is loaded; with `demo`, the
// demo material is loaded and rendered before `ready`; browserArgs go on
// Chromium's command line. Other before hooks
// of the file await `ready`: the test runner starts them side by side.
export function pageSession(prefix, { prepare = async () => {}, demo = false, browserArgs = [] } = {}) {
  const session = { folder: temporaryFolder(prefix), problems: [] };
  let started;
  let failed;
  session.ready = new Promise((resolve, reject) => ([started, failed] = [resolve, reject]));
  session.ready.catch(() => {}); // reported by the hook itself
  before(async () => {
    try {
      await startSession();
      started();
    } catch (error) {
      failed(error);
      throw error;
    }
  });
  async function startSession() {
    const { server, address } = startServer(session.folder);
    session.server = server;
    session.address = await address;
    session.browser = await launchBrowser(session.folder, session.problems, browserArgs);
    session.page = await session.browser.newPage();
    await prepare(session.page);
    await session.page.setViewport({ width: 1100, height: 1600 });
    await session.page.goto(session.address, { waitUntil: 'load' });
    await session.page.evaluate(() => window.quenvalePage.ready);
    if (demo) {
      await session.page.click('#demo');
      await waitForRenders(session.page, 1);
    }
  }
  after(async () => {
    await session.browser?.close();
    await stopServer(session.server);
  });
  return session;
}

// Uploads a file through the page's file input and waits for its render
// (or, with `failing`, for the error it gets).
export async function upload(page, path, { failing = false } = {}) {
  const count = await renders(page);
  const before = await page.$eval('#status', (s) => s.textContent);
  const chooser = await page.$('#file');
  await chooser.uploadFile(path);
  if (failing) {
    await page.waitForFunction((before) => {
      const status = document.getElementById('status');
      return status.classList.contains('error') && status.textContent !== before;
    }, { timeout: 60000 }, before);
  } else {
    await waitForRenders(page, count + 1);
  }
  return page.$eval('#status', (s) => s.textContent);
}

// Clicks Download and returns the path of the file that arrives in `folder`.
export async function download(browser, page, folder) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const before = new Set(existsSync(folder) ? readdirSync(folder) : []);
  await page.click('#download');
  const deadline = Date.now() + 60000;
  for (;;) {
    const arrived = existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith('.wav') && !before.has(name)) : [];
    if (arrived.length) return join(folder, arrived[0]);
    assert.ok(Date.now() < deadline, 'the download arrives');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
