// SPDX-License-Identifier: MIT
// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, served by scripts/web.sh as the README tells users. The
// worker's renders are compared, sample for sample, with what the quenvale
// command makes of the same material natively; playback runs the AudioWorklet.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { basename, join, posix } from 'node:path';
import { before, test } from 'node:test';

import {
  decodedSamples, demoInput, download, nativeRender as nativeRenderIn, pageOutput as pageOutputOf, pageSamples,
  pageSession, pageSettings as pageSettingsOf, presets, renders as rendersOf, sameSamples, startServer, stopServer, table,
  upload, waitForRenders as waitForRendersOf,
} from './browser.js';
import { native, repository } from './native.js';

const nativeRender = (overrides, input) => nativeRenderIn(folder, overrides, input);
const renders = () => rendersOf(page);
const waitForRenders = (count) => waitForRendersOf(page, count);
const pageSettings = () => pageSettingsOf(page);

// Defines, in the page, workletRender({ bypass, bypassAt }): the material
// through the AudioWorklet in an OfflineAudioContext of the test's own, with
// bypass set from the start or sent at `bypassAt` seconds.
const WORKLET_RENDER = `window.workletRender = async ({ bypass = false, bypassAt = null }) => {
  const app = window.quenvalePage;
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: app.material.frames, sampleRate: app.material.rate });
  const node = await app.playbackNode(context, bypass);
  node.connect(context.destination);
  if (bypassAt !== null) {
    context.suspend(bypassAt).then(() => {
      node.port.postMessage({ bypass: true });
      context.resume();
    });
  }
  return context.startRendering();
};`;

// The page's latest render, or the material through the worklet, bypassed.
async function pageOutput({ bypassed = false } = {}) {
  return bypassed ? workletOutput({ bypass: true }) : pageOutputOf(page);
}

// The material through the worklet as it plays, as 16-bit samples.
function workletOutput(options) {
  return pageSamples(page, `(async () => {
    const rendered = await window.workletRender(${JSON.stringify(options)});
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    const { toSample } = await import('../module/quenvale.js');
    return Int16Array.from({ length: 2 * rendered.length }, (_, i) => toSample((i % 2 ? right : left)[i >> 1]));
  })()`);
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

const session = pageSession('quenvale-page-', {
  // Every audio context the page makes, so that a test can see them all.
  prepare: (page) => page.evaluateOnNewDocument(() => {
    const Original = window.AudioContext;
    window.audioContexts = [];
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        window.audioContexts.push(this);
      }
    };
  }),
});
const { folder, problems } = session;
let browser;
let page;

before(async () => {
  await session.ready;
  ({ browser, page } = session);
  await page.evaluate(WORKLET_RENDER);
});

test('before any material, Play and Download say why they are unavailable', async () => {
  for (const id of ['play', 'download']) {
    const { disabled, reason } = await page.$eval(`#${id}`, (button) => ({
      disabled: button.disabled,
      reason: button.getAttribute('aria-describedby').split(' ').map((id) => document.getElementById(id).textContent).join(' '),
    }));
    assert.equal(disabled, true, id);
    assert.match(reason ?? '', /need material first: open a file or use the demo material/, `${id}: the reason`);
    const node = (await accessibleNodes()).find((n) => n.role === 'button' && n.name.startsWith(id === 'play' ? 'Play' : 'Download'));
    assert.match(node?.description ?? '', /need material first/, `${id}: the reason, as a screen reader hears it`);
  }
});

test('the page loads without errors and labels five controls and the bypass', async () => {
  const nodes = await accessibleNodes();
  const sliders = nodes.filter((n) => n.role === 'slider' && n.name !== 'Playhead position');
  assert.deepEqual(sliders.map((n) => n.name), table.map((p) => p.label));
  assert.deepEqual(await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((i) => Number(i.value))), table.map((p) => p.default));
  // Screen readers are given the value in its unit, as it stands beside the
  // slider. (Chromium's DevTools accessibility tree reports the bare number
  // as every slider's value text, the ARIA one of the overview too, so the
  // attribute is what can be read here.)
  const shown = await page.$$eval('#controls output', (outputs) => outputs.map((o) => o.textContent));
  assert.deepEqual(await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((i) => i.getAttribute('aria-valuetext'))), shown);
  assert.deepEqual(shown.map((text) => /\d/.test(text) && /[a-z%]/.test(text)), shown.map(() => true), 'a number and its unit');
  assert.ok(nodes.some((n) => n.role === 'checkbox' && n.name === 'Bypass'), 'a checkbox named Bypass');
  // Ranges as the module's plugin_minmax reports them.
  const ranges = await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((i) => [Number(i.min), Number(i.max)]));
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

test('the demo material rendered in the worker equals the native render', async () => {
  blankLanes = await laneScreenshots();
  await page.click('#demo');
  await waitForRenders(1);
  sameSamples(await pageOutput(), nativeRender(), 'offline render with the defaults');
  assert.match(await page.$eval('#status', (s) => s.textContent), /44100 Hz/);
  assert.deepEqual(problems, []);
});

test('the worklet, as it plays, renders the material exactly as the worker does', async () => {
  sameSamples(await workletOutput({}), await pageOutput(), 'the worklet against the worker');
});

test('bypassed, the worklet passes the material through unchanged', async () => {
  sameSamples(await pageOutput({ bypassed: true }), decodedSamples(demoInput), 'bypassed render');
});

test('switching bypass on mid-stream fades from the effect to the input over 10 ms', async () => {
  const fade = await page.evaluate(async () => {
    const app = window.quenvalePage;
    const rendered = await window.workletRender({ bypassAt: 1 });
    const rate = rendered.sampleRate;
    const out = rendered.getChannelData(0);
    const input = await app.inputSlice(0, app.material.frames);
    const dry = Array.from({ length: out.length }, (_, i) => input[app.material.channels * i] / 32768);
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
  const shown = `${((1000 * delay) / 44100).toFixed(2)} ms (${delay} frames at 44100 Hz)`;
  assert.equal(await page.$eval('#parameter-delay-value', (o) => o.textContent), shown);
  assert.equal(await page.$eval('#parameter-delay', (s) => s.getAttribute('aria-valuetext')), shown);
  await waitForRenders(count + 1);
  const afterPress = await pageOutput();
  assert.notDeepEqual(afterPress, before);
  sameSamples(afterPress, nativeRender({ delay }), `offline render at delay ${delay}`);
});

const downloads = join(folder, 'downloads');

test('the downloaded WAV decodes and equals the offline render', async () => {
  const file = await download(browser, page, downloads);
  assert.equal(basename(file), 'demo-in-quenvale.wav');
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
  assert.match(await page.$eval('#status', (s) => s.textContent), /mono-22050\.wav: 1 channel, 22050 Hz, 0:01\.50/);
  sameSamples(await pageOutput(), nativeRender(await pageSettings(), mono), 'offline render of the mono file');
  sameSamples(await workletOutput({}), await pageOutput(), 'the mono file through the worklet, on both channels');
  // Drawn as one channel, and the legend says so.
  assert.match(await page.$eval('#legend', (l) => l.textContent), /^Mono: the one channel/);
  const colours = await page.evaluate(() => {
    const canvas = document.getElementById('overview');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let blue = 0;
    let orange = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 2] > data[i] + 60) blue += 1;
      if (data[i] > data[i + 2] + 60) orange += 1;
    }
    return { blue, orange };
  });
  assert.ok(colours.blue > 1000 && colours.orange === 0, `one channel drawn: ${JSON.stringify(colours)}`);
  // The delay in milliseconds at this file's rate.
  assert.equal(await page.$eval('#parameter-delay-value', (o) => o.textContent),
    `${((1000 * (await pageSettings()).delay) / 22050).toFixed(2)} ms (${(await pageSettings()).delay} frames at 22050 Hz)`);
  assert.deepEqual(problems, []);
});

// `length` bytes of noise, the same each run, with MPEG sync bytes sown in.
function noise(length) {
  const bytes = Buffer.alloc(length);
  for (let i = 0, state = 12345; i < length; ++i) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = i % 997 === 0 ? 0xff : state >>> 24;
    if (i % 997 === 1) bytes[i] = 0xfb;
  }
  return bytes;
}

test('a file the page cannot read gets one plain sentence, and the file before stays loaded and says so', async () => {
  const cases = [
    ['notes.flac', 'These are my notes, not audio.\n', /^Cannot use notes\.flac: it seems to be a text file, and the page reads WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 and M4A \(AAC\) files\. mono-22050\.wav stays loaded\.$/],
    // Noise, not taken for MP3 by a stray pair of sync bytes in it.
    ['noise.wav', noise(1 << 16), /^Cannot use noise\.wav: it seems to be a \.wav file of a format the page does not know, and the page reads .* files\. mono-22050\.wav stays loaded\.$/],
    ['six.wav', null, /^Cannot use six\.wav: it is a WAV file with 6 channels; only mono and stereo can be processed\. mono-22050\.wav stays loaded\.$/],
    ['cut.wav', null, /^Cannot use cut\.wav: it is a WAV file that is cut short: it holds 0:00\.\d\d of the 0:0\d\.\d\d its header declares\. mono-22050\.wav stays loaded\.$/],
  ];
  execFileSync('sox', ['-n', '-r', '8000', '-c', '6', '-b', '16', join(folder, 'six.wav'), 'synth', '0.1', 'sine', '300']);
  // Written to a file, so that the header holds the real sizes (to a pipe,
  // sox writes those of a stream of unknown length), then cut short.
  execFileSync('sox', ['-n', '-r', '8000', '-c', '2', '-b', '16', join(folder, 'whole.wav'), 'synth', '0.5', 'sine', '300']);
  const whole = readFileSync(join(folder, 'whole.wav'));
  const files = { 'cut.wav': whole.subarray(0, whole.length - 1000) };
  for (const [name, content, sentence] of cases) {
    if (content !== null) writeFileSync(join(folder, name), content);
    else if (files[name]) writeFileSync(join(folder, name), files[name]);
    await page.click('#play');
    await page.waitForFunction(() => window.quenvalePage.live !== null, { timeout: 30000 });
    assert.match(await upload(page, join(folder, name), { failing: true }), sentence);
    // Kept, as the sentence says: nothing plays on under the error, and the
    // download is still the file before, by name.
    assert.equal(await page.evaluate(() => window.quenvalePage.live), null, `${name}: playback stopped`);
    assert.match(await page.$eval('#download', (b) => b.textContent), /^Download mono-22050-quenvale\.wav/);
    sameSamples(await pageOutput(), nativeRender(await pageSettings(), join(folder, 'mono-22050.wav')), `${name}: the render kept`);
  }
  assert.deepEqual(problems, []);
});

// Moves a slider as a drag would.
async function setSlider(symbol, value) {
  await page.$eval(`#parameter-${symbol}`, (slider, value) => {
    slider.value = value;
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
  return page.$eval(`#parameter-${symbol}`, (slider) => [slider.getAttribute('aria-valuetext'), document.getElementById(`${slider.id}-value`).textContent]);
}

test('the controls speak a musician\'s units, the same to the eye and to a screen reader, with the definition a click away', async () => {
  const cases = [
    ['replacement_level', 8, '+12.5 % of full scale, \u221218.1 dBFS (+4096)'],
    ['replacement_level', 63, '+98.4 % of full scale, \u22120.1 dBFS (+32256)'],
    ['replacement_level', 64, '\u2212100.0 % of full scale, 0.0 dBFS (\u221232768, wrapped negative)'],
    ['replacement_level', 0, 'silence (0)'],
    ['feedback', 32, '25.0 % fed back'],
    ['feedback', 127, '99.2 % fed back'],
    ['offset', 50, 'DC shift 0.0 % of full scale'],
    ['offset', 100, 'DC shift +45.8 % of full scale'],
    ['offset', 0, 'DC shift \u221245.8 % of full scale'],
    ['threshold_gain', 3, '\u00d73 the delayed sample'],
  ];
  for (const [symbol, value, text] of cases) {
    assert.deepEqual(await setSlider(symbol, value), [text, text], `${symbol} at ${value}`);
  }
  // The wrap at 64 is marked on the control itself.
  const wrap = await page.$eval('#parameter-replacement_level', (slider) => ({
    tick: [...slider.list.options].map((o) => Number(o.value)),
    note: document.getElementById(slider.getAttribute('aria-describedby')).textContent,
  }));
  assert.deepEqual(wrap.tick, [64]);
  assert.match(wrap.note, /^From 64 up the level wraps round to negative/);
  // The technical definition, from the hosts' table, one click away.
  const definition = await page.$('#parameter-feedback ~ details summary');
  await definition.click();
  const open = await page.$eval('#parameter-feedback ~ details', (d) => [d.open, d.querySelector('p').textContent]);
  assert.deepEqual(open, [true, `Feedback, 0 to 127: ${table[3].meaning}.`]);
  await page.click('#defaults');
});

test('two quick clicks on Play leave one audio context, which Stop ends', async () => {
  const before = await page.evaluate(() => window.audioContexts.length);
  await page.evaluate(() => {
    document.getElementById('play').click();
    document.getElementById('play').click();
  });
  await page.waitForFunction(() => window.quenvalePage.live?.context.currentTime > 0.1, { timeout: 30000 });
  const open = await page.evaluate((before) => window.audioContexts.slice(before).filter((c) => c.state !== 'closed').length, before);
  assert.equal(open, 1);
  await page.click('#play');
  await page.waitForFunction((before) => window.audioContexts.slice(before).every((c) => c.state === 'closed'), { timeout: 10000 }, before);
  assert.equal(await page.$eval('#play', (b) => b.textContent), 'Play');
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
  assert.match(await page.$eval('#status', (s) => s.textContent), /^dropped\.wav: 2 channels, 44100 Hz, 0:04\.00 \(WAV, 16-bit\)$/);
  sameSamples(await pageOutput(), nativeRender(await pageSettings()), 'dropped file');
  // Once material is loaded, neither button is described by the hint that is gone.
  const heard = (await accessibleNodes()).filter((n) => n.role === 'button' && /^(Play|Download)/.test(n.name)).map((n) => n.description ?? '');
  assert.deepEqual(heard.filter((text) => /need material first/.test(text)), [], 'no hidden hint read out');
});

test('two files dropped at once: the first is loaded, and the status names the one that was not', async () => {
  const count = await renders();
  await page.evaluate(async () => {
    const bytes = await (await fetch('demo-in.wav')).arrayBuffer();
    const transfer = new DataTransfer();
    for (const name of ['first.wav', 'second.wav']) transfer.items.add(new File([bytes], name, { type: 'audio/wav' }));
    document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitForRenders(count + 1);
  assert.equal(await page.$eval('#status', (s) => s.textContent),
    'first.wav: 2 channels, 44100 Hz, 0:04.00 (WAV, 16-bit); the page takes one file at a time: second.wav was not loaded.');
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
    const heard = await page.$$eval('#controls input[type="range"]', (inputs) => inputs.map((i) => [i.getAttribute('aria-valuetext'), document.getElementById(`${i.id}-value`).textContent]));
    for (const [spoken, written] of heard) assert.equal(spoken, written, `${preset.name}: what is heard is what is shown`);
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
  const named = startServer(folder, '--port', String(port));
  try {
    assert.equal(await named.address, `http://127.0.0.1:${port}/page/`);
    const response = await fetch(`http://127.0.0.1:${port}/module/quenvale.wasm`);
    assert.equal(response.status, 200);
    assert.deepEqual(new Uint8Array(await response.arrayBuffer()).subarray(0, 4), new Uint8Array([0, 0x61, 0x73, 0x6d]));
  } finally {
    await stopServer(named.server);
  }
  const refused = spawnSync('bash', [join(repository, 'scripts/web.sh'), '--port', 'eighty'], { encoding: 'utf8' });
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /not a port number: eighty/);
});

test('scripts/web.sh --out writes the page\'s files, and the list the service worker stores, for a static host', () => {
  const site = join(folder, 'published');
  execFileSync('bash', [join(repository, 'scripts/web.sh'), '--out', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  const files = readdirSync(site, { recursive: true }).filter((file) => statSync(join(site, file)).isFile()).sort();
  // The list names the files as the service worker, in page/, fetches them.
  const listed = JSON.parse(readFileSync(join(site, 'page', 'site-files.json'), 'utf8')).map((file) => posix.join('page', file));
  assert.deepEqual([...listed, 'page/site-files.json'].sort(), files);
  for (const file of ['page/index.html', 'page/app.js', 'page/render-worker.js', 'page/service-worker.js', 'page/manifest.webmanifest',
    'page/demo-in.wav', 'page/parameters.json', 'module/quenvale.js', 'module/quenvale-processor.js', 'module/quenvale.wasm']) {
    assert.ok(files.includes(file), file);
  }
  assert.ok(!files.some((file) => file.endsWith('eslint.config.js')), 'the lint configuration stays out');
});
