// SPDX-License-Identifier: MIT
// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, served by scripts/web.sh as the README tells users. The
// offline renders through the AudioWorklet are compared, sample for sample,
// with what the quenvale command makes of the same material natively.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import puppeteer from 'puppeteer-core';

import { native, repository, temporaryFolder } from './native.js';

const TIME_LIMIT_MS = 240000;
const folder = temporaryFolder('quenvale-page-');
const { parameters: table, presets } = JSON.parse(readFileSync(join(native.files, 'parameters.json'), 'utf8'));
const demoInput = join(native.files, 'demo-in.wav');

let server;
let browser;
let page;
const problems = []; // console errors, page errors, failed requests

// 16-bit samples of an audio file, as sox decodes them.
function decodedSamples(path) {
  const raw = execFileSync('sox', [path, '-t', 'raw', '-e', 'signed-integer', '-b', '16', '-L', '-'], {
    maxBuffer: 1 << 28,
  });
  return new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength));
}

// The native render of a file (the demo material unless named) with the
// table's defaults, changed by `overrides` ({ delay: 21 }), through the
// quenvale command.
let nativeRenders = 0;
function nativeRender(overrides = {}, input = demoInput) {
  const output = join(folder, `native-${++nativeRenders}.wav`);
  const options = Object.entries(overrides).flatMap(([symbol, value]) => [`--${symbol.replaceAll('_', '-')}`, String(value)]);
  execFileSync(native.cli, [input, output, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  return decodedSamples(output);
}

// The page's latest offline render, or a fresh one with bypass set, brought
// over as base64.
async function pageOutput({ bypassed = false } = {}) {
  const base64 = await page.evaluate(async (bypassed) => {
    const app = window.quenvalePage;
    const bytes = new Uint8Array((bypassed ? await app.renderFile(true) : app.output).buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, bypassed);
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
}

// The controls' values as the quenvale command's options take them.
async function pageSettings() {
  const values = await page.$$eval('#controls input', (inputs) => inputs.map((i) => Number(i.value)));
  return Object.fromEntries(table.map((p, i) => [p.symbol, values[i]]));
}

// Every node of the page's accessibility tree, in document order.
async function accessibleNodes() {
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    node.children?.forEach(walk);
  };
  walk(await page.accessibility.snapshot());
  return nodes;
}

// The preset that `values` are, if any.
const presetMatching = (values) => presets.find((preset) => preset.values.every((value, i) => value === values[i]));
const presetChooser = async () => (await accessibleNodes()).find((n) => n.role === 'combobox' && n.name === 'Preset');

const renders = () => page.evaluate(() => window.quenvalePage.renders);
const waitForRenders = (count) =>
  page.waitForFunction((n) => window.quenvalePage.renders >= n, { timeout: 60000 }, count);

function sameSamples(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: length`);
  const at = actual.findIndex((value, i) => value !== expected[i]);
  const near = (samples) => Array.from(samples.slice(Math.max(0, at - 4), at + 4)).join(' ');
  assert.equal(at, -1, `${what}: first difference at sample ${at}: ${near(actual)} instead of ${near(expected)}`);
}

// The server's address, from the line that Python's http.server prints. The
// server gets a time limit of its own and a process group that stopServer()
// ends.
function startServer(...args) {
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
      const match = /\(http:\/\/127\.0\.0\.1:(\d+)\/\)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${match[1]}/`);
      }
    });
    server.on('exit', (code) => reject(new Error(`scripts/web.sh exited with ${code}: ${seen}${log}`)));
  });
  return { server, address };
}

async function stopServer(server) {
  if (server?.exitCode !== null || server?.signalCode) return;
  const stopped = new Promise((resolve) => server.on('exit', resolve));
  process.kill(-server.pid, 'SIGTERM');
  await stopped;
}

// A port that is free now: the system picks it, and it is let go at once.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

before(async () => {
  let address;
  ({ server, address } = startServer());
  address = await address;
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // Chromium's sandbox refuses to run as root
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: join(folder, 'profile'),
    args,
    protocolTimeout: TIME_LIMIT_MS,
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 1600 });
  page.on('console', (message) => message.type() === 'error' && problems.push(`console: ${message.text()}`));
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => response.status() >= 400 && problems.push(`HTTP ${response.status()}: ${response.url()}`));
  await page.goto(address, { waitUntil: 'load' });
  await page.evaluate(() => window.quenvalePage.ready);
});

after(async () => {
  await browser?.close();
  if (server) await stopServer(server);
});

test('the page loads without errors and labels five controls and the bypass', async () => {
  const nodes = await accessibleNodes();
  const sliders = nodes.filter((n) => n.role === 'slider' && n.name !== 'Close-up position');
  assert.deepEqual(sliders.map((n) => n.name), table.map((p) => p.label));
  assert.deepEqual(sliders.map((n) => Number(n.value)), table.map((p) => p.default));
  assert.ok(nodes.some((n) => n.role === 'checkbox' && n.name === 'Bypass'), 'a checkbox named Bypass');
  // Ranges as the module's plugin_minmax reports them.
  const ranges = await page.$$eval('#controls input', (inputs) => inputs.map((i) => [Number(i.min), Number(i.max)]));
  assert.deepEqual(ranges, [[1, 90], [0, 100], [0, 100], [0, 127], [0, 100]]);
  assert.deepEqual(problems, []);
});

test('the page offers every preset that quenvale --presets prints', () => {
  const [, ...lines] = execFileSync(native.cli, ['--presets'], { encoding: 'utf8' }).trimEnd().split('\n');
  const printed = lines.map((line) => {
    const [, name, values, description] = /^(\S+)((?:\s+-?\d+){5})\s+(.*)$/.exec(line);
    return { name, values: values.trim().split(/\s+/).map(Number), description };
  });
  assert.deepEqual(presets.map(({ name, values, description }) => ({ name, values, description })), printed);
});

test('the preset chooser is labelled, lists every preset and names the one the defaults match', async () => {
  const chooser = await presetChooser();
  assert.ok(chooser, 'a combobox named Preset');
  assert.deepEqual(chooser.children.map((option) => option.name), presets.map((preset) => preset.label));
  assert.equal(chooser.value, presetMatching(table.map((p) => p.default))?.label ?? 'Custom');
});

let blankLanes;
// The overview's input and output lanes, each as a PNG screenshot.
async function laneScreenshots() {
  const canvas = await page.$('#overview');
  const box = await canvas.boundingBox();
  const lane = (index) => ({ x: box.x + 40, y: box.y + (index * box.height) / 2 + 20, width: box.width - 80, height: box.height / 2 - 40 });
  return Promise.all([0, 1].map((index) => page.screenshot({ clip: lane(index) })));
}

test('the demo material rendered offline through the AudioWorklet equals the native render', async () => {
  blankLanes = await laneScreenshots();
  await page.click('#demo');
  await waitForRenders(1);
  sameSamples(await pageOutput(), nativeRender(), 'offline render with the defaults');
  assert.match(await page.$eval('#status', (s) => s.textContent), /44100 Hz/);
  assert.deepEqual(problems, []);
});

test('bypassed, the worklet passes the material through unchanged', async () => {
  sameSamples(await pageOutput({ bypassed: true }), decodedSamples(demoInput), 'bypassed render');
});

test('switching bypass on mid-stream fades from the effect to the input over 10 ms', async () => {
  // The worklet in an OfflineAudioContext of the test's own, bypass sent at 1 s.
  const fade = await page.evaluate(async () => {
    const app = window.quenvalePage;
    const { buffer, rate } = app.material;
    const context = new OfflineAudioContext({ numberOfChannels: 2, length: buffer.length, sampleRate: rate });
    await context.audioWorklet.addModule('quenvale-processor.js');
    const parameters = Array.from(document.querySelectorAll('#controls input'), (i) => Number(i.value));
    const node = new AudioWorkletNode(context, 'quenvale', {
      outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
      processorOptions: { module: app.module, parameters, bypass: false },
    });
    const source = new AudioBufferSourceNode(context, { buffer });
    source.connect(node).connect(context.destination);
    source.start(0);
    context.suspend(1).then(() => {
      node.port.postMessage({ bypass: true });
      context.resume();
    });
    const out = (await context.startRendering()).getChannelData(0);
    const dry = buffer.getChannelData(0);
    const wet = Array.from({ length: out.length }, (_, i) => app.output[2 * i] / 32768);
    // The effect's share of each sample where effect and input differ enough to tell.
    const shares = [];
    for (let i = 0; i < out.length; ++i) {
      if (Math.abs(wet[i] - dry[i]) > 0.01) shares.push([i, (out[i] - dry[i]) / (wet[i] - dry[i])]);
    }
    let steepest = 0;
    let rising = 0;
    let fadeStart = null;
    let fadeEnd = null;
    for (let k = 1; k < shares.length; ++k) {
      const [i0, w0] = shares[k - 1];
      const [i1, w1] = shares[k];
      steepest = Math.max(steepest, (w0 - w1) / (i1 - i0));
      rising = Math.max(rising, w1 - w0);
      if (fadeStart === null && w1 < 0.999) fadeStart = i1;
      if (fadeEnd === null && w1 < 0.001) fadeEnd = i1;
    }
    return { rate, first: shares[0][1], last: shares.at(-1)[1], steepest, rising, fadeStart, fadeEnd };
  });
  assert.ok(Math.abs(fade.first - 1) < 1e-3 && Math.abs(fade.last) < 1e-3, `from the effect to the input: ${JSON.stringify(fade)}`);
  assert.ok(fade.fadeStart >= fade.rate && fade.fadeStart < 1.1 * fade.rate, `the fade starts after the switch: ${fade.fadeStart}`);
  assert.ok(fade.rising < 1e-3, `the effect's share never grows back: ${fade.rising}`);
  // No jump: at most one step of a 10 ms fade per frame (float rounding aside).
  assert.ok(fade.steepest <= 1.01 / (0.01 * fade.rate), `steepest step per frame ${fade.steepest}`);
});

test('a key press on a control changes its value and the output', async () => {
  const before = await pageOutput();
  const count = await renders();
  await page.focus('#parameter-delay');
  await page.keyboard.press('ArrowRight');
  const delay = table[0].default + 1;
  assert.equal(await page.$eval('#parameter-delay', (s) => Number(s.value)), delay);
  assert.equal(await page.$eval('#parameter-delay + output', (o) => o.textContent), String(delay));
  await waitForRenders(count + 1);
  const afterPress = await pageOutput();
  assert.notDeepEqual(afterPress, before);
  sameSamples(afterPress, nativeRender({ delay }), `offline render at delay ${delay}`);
});

test('the downloaded WAV decodes and equals the offline render', async () => {
  const downloads = join(folder, 'downloads');
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#download');
  const deadline = Date.now() + 30000;
  const finished = () => existsSync(downloads) && readdirSync(downloads).filter((name) => name.endsWith('.wav'));
  while (!(finished() || []).length) {
    assert.ok(Date.now() < deadline, 'the download arrives');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const [name] = finished();
  assert.equal(name, 'demo-in-quenvale.wav');
  const file = join(downloads, name);
  const info = execFileSync('soxi', [file], { encoding: 'utf8' });
  assert.match(info, /Channels\s*: 2/);
  assert.match(info, /Sample Rate\s*: 44100/);
  assert.match(info, /Precision\s*: 16-bit/);
  sameSamples(decodedSamples(file), await pageOutput(), 'downloaded file');
});

test('a screenshot shows both waveforms drawn, and they differ', async () => {
  const [input, output] = await laneScreenshots();
  assert.notDeepEqual(input, blankLanes[0], 'the input lane is drawn');
  assert.notDeepEqual(output, blankLanes[1], 'the output lane is drawn');
  assert.notDeepEqual(input, output, 'input and output differ');
  if (process.env.QUENVALE_SCREENSHOT) await page.screenshot({ path: process.env.QUENVALE_SCREENSHOT, fullPage: true });
});

test('live playback runs the worklet, takes parameter changes and bypass, and stops', async () => {
  await page.click('#play');
  await page.waitForFunction(() => window.quenvalePage.live?.context.currentTime > 0.2, { timeout: 30000 });
  assert.equal(await page.$eval('#play', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.focus('#parameter-feedback');
  await page.keyboard.press('ArrowLeft');
  await page.click('#bypass');
  await page.waitForFunction(() => window.quenvalePage.live.context.currentTime > 0.4, { timeout: 30000 });
  await page.click('#play');
  assert.equal(await page.evaluate(() => window.quenvalePage.live), null);
  assert.equal(await page.$eval('#play', (b) => b.textContent), 'Play');
  assert.deepEqual(problems, []);
});

test('a chosen mono file at its own sample rate renders as the quenvale command renders it', async () => {
  const mono = join(folder, 'mono-22050.wav');
  execFileSync('sox', [demoInput, '-r', '22050', '-c', '1', '-b', '16', mono, 'trim', '0', '1.5']);
  const count = await renders();
  const chooser = await page.$('#file');
  await chooser.uploadFile(mono);
  await waitForRenders(count + 1);
  assert.match(await page.$eval('#status', (s) => s.textContent), /mono-22050\.wav: 1 channel, 22050 Hz, 1\.50 s/);
  sameSamples(await pageOutput(), nativeRender(await pageSettings(), mono), 'offline render of the mono file');
  assert.deepEqual(problems, []);
});

test('a file dropped anywhere on the page is loaded and rendered', async () => {
  const count = await renders();
  await page.evaluate(async () => {
    const bytes = await (await fetch('demo-in.wav')).arrayBuffer();
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'dropped.wav', { type: 'audio/wav' }));
    document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitForRenders(count + 1);
  assert.match(await page.$eval('#status', (s) => s.textContent), /^dropped\.wav: 2 channels, 44100 Hz, 4\.00 s$/);
  sameSamples(await pageOutput(), nativeRender(await pageSettings()), 'dropped file');
});

// The chooser's state as a user meets it: its shown value and the
// description under it.
async function shownPreset() {
  const description = await page.$eval('#preset-description', (p) => p.textContent);
  return { shown: (await presetChooser()).value, description };
}

test('moved off every preset, the controls show Custom and still render as the command does', async () => {
  let count = await renders();
  await page.click('#demo');
  await waitForRenders(count + 1);
  count = await renders();
  await page.focus('#parameter-offset');
  await page.keyboard.press('End'); // every preset keeps the offset at 50
  await waitForRenders(count + 1);
  assert.deepEqual(await shownPreset(), { shown: 'Custom', description: 'Your own settings: no preset has these values.' });
  sameSamples(await pageOutput(), nativeRender(await pageSettings()), 'offline render at offset 100');
});

test('each preset chosen by keyboard sets the five controls and renders as quenvale --preset does', async () => {
  await page.focus('#preset');
  for (const preset of presets) {
    const count = await renders();
    await page.keyboard.press('ArrowDown');
    await waitForRenders(count + 1);
    assert.deepEqual(Object.values(await pageSettings()), preset.values, `${preset.name}: the sliders`);
    const shownValues = await page.$$eval('#controls output', (outputs) => outputs.map((o) => Number(o.textContent)));
    assert.deepEqual(shownValues, preset.values, `${preset.name}: the values shown beside the sliders`);
    const { shown, description } = await shownPreset();
    assert.equal(shown, preset.label);
    assert.equal(description.toLowerCase(), `${preset.description}.`.toLowerCase());
    sameSamples(await pageOutput(), nativeRender({ preset: preset.name }), `offline render of preset ${preset.name}`);
  }
  assert.deepEqual(problems, []);
});

test('a slider moved after a preset still works, and moved back names the preset again', async () => {
  const last = presets.at(-1);
  assert.equal((await shownPreset()).shown, last.label);
  for (const [key, shown] of [['ArrowLeft', 'Custom'], ['ArrowRight', last.label]]) {
    const count = await renders();
    await page.focus('#parameter-delay');
    await page.keyboard.press(key);
    await waitForRenders(count + 1);
    assert.equal((await shownPreset()).shown, shown, `after ${key}`);
    sameSamples(await pageOutput(), nativeRender(await pageSettings()), `offline render after ${key}`);
  }
  const count = await renders();
  await page.click('#defaults');
  await waitForRenders(count + 1);
  const defaults = table.map((p) => p.default);
  assert.deepEqual(Object.values(await pageSettings()), defaults);
  assert.equal((await shownPreset()).shown, presetMatching(defaults)?.label ?? 'Custom');
  sameSamples(await pageOutput(), nativeRender(), 'offline render after Reset to defaults');
});

test('scripts/web.sh serves on the port that --port names, and refuses one that is not a number', async () => {
  const port = await freePort();
  const named = startServer('--port', String(port));
  try {
    assert.equal(await named.address, `http://127.0.0.1:${port}/`);
    const response = await fetch(`http://127.0.0.1:${port}/quenvale.wasm`);
    assert.equal(response.status, 200);
    assert.deepEqual(new Uint8Array(await response.arrayBuffer()).subarray(0, 4), new Uint8Array([0, 0x61, 0x73, 0x6d]));
  } finally {
    await stopServer(named.server);
  }
  const refused = spawnSync('bash', [join(repository, 'scripts/web.sh'), '--port', 'eighty'], { encoding: 'utf8' });
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /not a port number: eighty/);
});
