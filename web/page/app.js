// SPDX-License-Identifier: MIT
// The page: material in (a file or the demo) at the file's own rate, the
// effect live through the AudioWorklet with bypass, and the whole file
// rendered in a worker (render-worker.js) for the waveforms and the download.
import { compileModule, Quenvale } from '../module/quenvale.js';
import { describeAudio, READABLE, UnreadableFile } from './formats.js';
import { startLiveInput } from './live.js';
import { checkOggPages } from './ogg.js';
import { decodeFlac } from './flac.js';
import { decodePcm, samplesFromDecoded } from './pcm.js';
import { nextTask } from './tasks.js';
import { describeDuration, describeValue, measureUnits } from './units.js';
import { readSettings, settingsText, UnusableSettings } from './settings.js';
import { steadyOnVerticalSwipe, stepsOfTen, typedValue } from './slider-input.js';
import { drawCloseUp, drawOverview } from './waveform.js';
import { encodeWavHeader } from './wav.js';

const CLOSE_UP_FRAMES = 512;
const RERENDER_DELAY_MS = 40; // lets a dragged slider settle; a render in progress is cancelled at once
const PROGRESS_AFTER_MS = 500; // renders shorter than this show no progress
const SLICE_FRAMES = 1 << 18; // frames playback takes from the worker at a time
const BLOB_PART_SAMPLES = 1 << 22; // 8 MB, a few milliseconds to copy

const $ = (id) => document.getElementById(id);
const status = $('status');
const playButton = $('play');
const playReason = $('play-reason');
const downloadButton = $('download');
const downloadNote = $('download-note');
const progress = $('progress');
const progressRow = $('progress-row');
const bypassBox = $('bypass');
const overview = $('overview');
const presetChooser = $('preset');
const cancelButton = $('cancel-load');
const positionOutput = $('position');
const playheadLine = $('playhead');

const app = {
  module: null,       // the compiled WebAssembly.Module, shared by the worker and every context
  table: null,        // the hosts' parameter and preset tables (names, defaults, presets)
  units: null,        // the controls' scales, measured from the module (units.js)
  sliders: [],
  material: null,     // { id, name, format, rate, channels, bits, frames, summary }; the samples are the worker's
  closeUp: null,      // { id, first, samples }: the input under the close-up
  output: null,       // Int16Array, interleaved stereo: the latest finished render
  outputSettings: '', // the material and parameters `output` was rendered from
  outputSummary: null,
  renders: 0,         // renders finished, for whoever waits on one
  cancelled: 0,       // renders stopped before their end
  rendering: null,    // { settings, done: Promise, progress, progressTimer } while the worker renders
  lastRenderSeconds: 0, // the worker's own time for the latest render, for the benchmark
  loading: 0,         // the material being decoded; a newer choice, or Cancel, makes it stale
  abandoned: 0,       // decodes stopped so
  downloading: null,  // the output a download is slicing, which the worker must not take back
  closeUpFrame: 0,
  playhead: 0,        // the frame Play starts from, while stopped
  liveInput: null,    // the live input (live.js) while it runs
  recording: false,   // whether the live input is being recorded
  recorded: null,     // { input, output, rate }: the latest recording, 16-bit stereo
  live: null,         // { context, node } while playing
  starting: null,     // the start of playback under way, which a Stop or a new file abandons
  renderTimer: 0,
  serial: 0,
};
window.quenvalePage = app;

function say(message, isError = false) {
  status.textContent = message;
  status.classList.toggle('error', isError);
}

const parameters = () => app.sliders.map((slider) => Number(slider.value));
const settingsKey = () => `${app.material?.id}:${parameters().join(',')}`;

// ---- The worker ----------------------------------------------------------------------

// The material lives in the worker (render-worker.js); every question to it
// gets a number, which its answer repeats.
const worker = new Worker(new URL('render-worker.js', import.meta.url), { type: 'module' });
const waiting = new Map();
let questions = 0;

function ask(message, transfer = [], onProgress = null) {
  const number = ++questions;
  const answer = new Promise((resolve, reject) => waiting.set(number, { resolve, reject, onProgress }));
  worker.postMessage({ ...message, ask: number }, transfer);
  return answer;
}

worker.onmessage = ({ data }) => {
  const question = waiting.get(data.ask);
  if (!question) return;
  if ('progress' in data) return question.onProgress?.(data.progress);
  waiting.delete(data.ask);
  if (data.failed) question.reject(new Error(data.failed));
  else question.resolve(data);
};
worker.onerror = (event) => say(`The render worker stopped: ${event.message}`, true);

// A copy of `count` frames of the material from `first` on, 16-bit and
// interleaved as the file holds them.
app.inputSlice = async (first, count) => (await ask({ slice: { first, count } })).samples;

function showProgress(done) {
  progress.value = done;
  progress.textContent = `${Math.round(100 * done)} %`;
}

// Renders the material with the settings on screen, unless that render is
// already under way; the render under way, for other settings, stops. The
// old output goes back to the worker to be written over. Resolves once the
// render is done or overtaken.
function render() {
  clearTimeout(app.renderTimer);
  const settings = settingsKey();
  if (!app.material || app.outputSettings === settings) return Promise.resolve();
  if (app.rendering?.settings === settings) return app.rendering.done;
  const spare = app.output === app.downloading ? null : app.output;
  app.output = null;
  app.outputSettings = '';
  clearTimeout(app.rendering?.progressTimer);
  const rendering = { settings, done: null, progress: 0 };
  app.rendering = rendering;
  progressRow.hidden = true;
  rendering.progressTimer = setTimeout(() => {
    showProgress(rendering.progress);
    progressRow.hidden = false;
  }, PROGRESS_AFTER_MS);
  const message = spare ? { render: { parameters: parameters() }, spare } : { render: { parameters: parameters() } };
  rendering.done = ask(message, spare ? [spare.buffer] : [], (done) => {
    rendering.progress = done;
    if (app.rendering === rendering) showProgress(done);
  })
    .then((result) => {
      const counts = app.rendering === rendering;
      if (counts) {
        clearTimeout(rendering.progressTimer);
        progressRow.hidden = true;
        app.rendering = null;
      }
      if (result.cancelled) {
        app.cancelled += 1;
        return;
      }
      if (!counts) return; // finished, but overtaken: the newer render has an output of its own
      app.output = result.output;
      app.outputSettings = settings;
      app.outputSummary = result.summary;
      app.lastRenderSeconds = result.seconds;
      app.renders += 1;
      draw();
    })
    .catch((error) => {
      if (app.rendering === rendering) app.rendering = null;
      say(`The render failed: ${error.message || error}`, true);
    });
  return rendering.done;
}

// ---- Controls ------------------------------------------------------------------------

function showValue(slider) {
  const filled = (Number(slider.value) - Number(slider.min)) / (Number(slider.max) - Number(slider.min));
  slider.style.setProperty('--filled', `${(100 * filled).toFixed(2)}%`);
  const text = describeValue(app.units, slider.dataset.symbol, Number(slider.value), app.material?.rate);
  slider.setAttribute('aria-valuetext', text);
  slider.closest('.control').querySelector('output').textContent = text;
}

function buildControls(effect) {
  const container = $('controls');
  const element = (tag, properties) => Object.assign(document.createElement(tag), properties);
  app.table.parameters.forEach((info, index) => {
    const id = `parameter-${info.symbol}`;
    const label = element('label', { htmlFor: id, textContent: info.label });
    const output = element('output', { htmlFor: id, id: `${id}-value` });
    const slider = element('input', { type: 'range', id, step: 1 });
    slider.dataset.symbol = info.symbol;
    slider.min = effect.minimum[index];
    slider.max = effect.maximum[index];
    slider.value = info.default;
    const definition = element('details', { className: 'definition' });
    definition.append(element('summary', { textContent: 'Definition' }), element('p', { textContent: `${info.label}, ${slider.min} to ${slider.max}: ${info.meaning}.` }));
    const row = element('div', { className: 'control' });
    row.append(label, output, typedValue(slider, info.label), slider);
    stepsOfTen(slider);
    steadyOnVerticalSwipe(slider);
    if (info.symbol === 'replacement_level' && app.units.wrapsAt !== null) {
      // The wrap shown on the control itself: a tick where the level turns negative.
      const ticks = element('datalist', { id: `${id}-ticks` });
      ticks.append(element('option', { value: app.units.wrapsAt, label: 'wraps negative' }));
      slider.setAttribute('list', ticks.id);
      const wrap = element('p', { className: 'wrap-note', id: `${id}-wrap` });
      wrap.textContent = `From ${app.units.wrapsAt} up the level wraps round to negative: ${app.units.wrapsAt} gives ${describeValue(app.units, info.symbol, app.units.wrapsAt)}.`;
      slider.setAttribute('aria-describedby', wrap.id);
      row.append(ticks, wrap);
    }
    row.append(definition);
    slider.addEventListener('input', () => {
      showValue(slider);
      showPreset();
      parametersChanged();
    });
    app.sliders.push(slider);
    container.append(row);
    showValue(slider);
  });
}

function buildPresetChooser() {
  for (const preset of app.table.presets) {
    presetChooser.append(Object.assign(document.createElement('option'), { value: preset.name, textContent: preset.label }));
  }
  showPreset();
}

// The chooser names the preset that the sliders match, or "Custom" once they
// match none.
function showPreset() {
  const values = parameters();
  const preset = app.table.presets.find((p) => p.values.every((value, index) => value === values[index]));
  presetChooser.value = preset?.name ?? '';
  $('preset-description').textContent = preset
    ? preset.description.charAt(0).toUpperCase() + preset.description.slice(1) + '.'
    : 'Your own settings: no preset has these values.';
}

// Moves the sliders as if someone had dragged them there.
function setParameters(values) {
  values.forEach((value, index) => {
    app.sliders[index].value = value;
    showValue(app.sliders[index]);
  });
  showPreset();
  parametersChanged();
}

function parametersChanged() {
  app.live?.node.port.postMessage({ parameters: parameters() });
  app.liveInput?.node.port.postMessage({ parameters: parameters() });
  keepSettings();
  if (!app.material) return;
  // The render under way is for other settings now: stop it at once.
  if (app.rendering && app.rendering.settings !== settingsKey()) worker.postMessage({ cancel: true });
  clearTimeout(app.renderTimer);
  app.renderTimer = setTimeout(render, RERENDER_DELAY_MS);
}

$('defaults').addEventListener('click', () => setParameters(app.table.parameters.map((info) => info.default)));

presetChooser.addEventListener('change', () => {
  const preset = app.table.presets.find((p) => p.name === presetChooser.value);
  if (preset) setParameters(preset.values);
});

bypassBox.addEventListener('change', () => {
  app.live?.node.port.postMessage({ bypass: bypassBox.checked });
  app.liveInput?.node.port.postMessage({ bypass: bypassBox.checked });
  keepSettings();
});

// ---- Settings that stay --------------------------------------------------------------

const SETTINGS_KEY = 'quenvale-settings';

// The settings on screen, kept for the next visit and written into the
// address, which is the link that opens the page with them.
function keepSettings() {
  const text = settingsText(app.table, parameters(), bypassBox.checked);
  try {
    localStorage.setItem(SETTINGS_KEY, text);
  } catch {
    // Storage refused (a private window, say): the link still carries them.
  }
  history.replaceState(null, '', `#${text}`);
  $('share').href = `#${text}`;
}

// At the start: a link's settings, else the last visit's, else the
// defaults. A link that cannot be used is refused whole, and says why.
function restoreSettings(effect) {
  const current = { values: parameters(), bypass: false };
  const read = (text) => readSettings(text, app.table, effect.minimum, effect.maximum, current);
  let restored = current;
  let problem = '';
  try {
    restored = read(localStorage.getItem(SETTINGS_KEY) ?? '');
  } catch {
    // What an older page kept is no use now: the defaults.
  }
  const link = location.hash.slice(1);
  if (link) {
    try {
      restored = read(link);
    } catch (error) {
      if (!(error instanceof UnusableSettings)) throw error;
      problem = `The link's settings were not used: ${error.message}. `;
    }
  }
  bypassBox.checked = restored.bypass;
  setParameters(restored.values);
  return problem;
}

// ---- Material ------------------------------------------------------------------------

// The browser's decoder resamples to its context's rate: it gets a context at
// the rate the file's own header gives. A decode that comes out shorter than
// the container declares, by more than a codec's padding, is refused: the
// browser's decoder skips what it cannot read, and the rest would be shifted.
const CODEC_PADDING_FRAMES = 4608;

async function decodeWithBrowser(bytes, description, onProgress, stillWanted) {
  const { format, rate, declaredFrames } = description;
  const a = `a${/^[AEIOM]/.test(format) ? 'n' : ''} ${format}`;
  if (format.startsWith('Ogg') || format === 'Opus') {
    const problem = await checkOggPages(bytes, onProgress, stillWanted, rate);
    if (problem) throw new UnreadableFile(`it is ${a} file that ${problem}`);
    if (!stillWanted()) return null;
  }
  const context = new OfflineAudioContext({ numberOfChannels: description.channels, length: 1, sampleRate: rate });
  let buffer;
  try {
    buffer = await context.decodeAudioData(bytes);
  } catch (error) {
    throw new UnreadableFile(`it seems to be ${a} file, but this browser cannot decode it (${error.message || error})`);
  }
  if (!stillWanted()) return null;
  if (buffer.length === 0) throw new UnreadableFile(`it is ${a} file that holds no audio`);
  if (declaredFrames && buffer.length < declaredFrames - CODEC_PADDING_FRAMES) {
    throw new UnreadableFile(`it is ${a} file that is damaged or cut short: it decodes to ${describeDuration(buffer.length / rate)} of the ${describeDuration(declaredFrames / rate)} its header declares`);
  }
  return samplesFromDecoded(buffer, onProgress, stillWanted);
}

function describeMaterial() {
  const { name, format, rate, channels, frames, bits, inputRate } = app.material;
  const duration = describeDuration(frames / rate);
  const depth = bits ? `, ${bits}-bit` : '';
  const original = inputRate && inputRate !== rate ? `, made from ${inputRate} Hz` : '';
  return `${name}: ${channels} channel${channels > 1 ? 's' : ''}, ${rate} Hz, ${duration} (${format}${depth}${original})`;
}

// Loads a file's bytes as the material; `note` follows what the status says
// of it. A newer file, or Cancel, makes the decode under way stop at its
// next look, and nothing of it is shown.
async function loadMaterial(name, bytes, note = '') {
  await app.ready;
  stopPlaying();
  const id = ++app.serial;
  app.loading = id;
  const stillWanted = () => app.loading === id;
  say(`Decoding ${name}…`);
  cancelButton.hidden = false;
  try {
    const description = describeAudio(bytes, name);
    const onProgress = (done) => stillWanted() && say(`Decoding ${name}… ${Math.round(100 * done)} %`);
    const decode = { pcm: decodePcm, flac: decodeFlac, browser: decodeWithBrowser }[description.decoder];
    const samples = await decode(bytes, description, onProgress, stillWanted);
    if (!stillWanted()) {
      app.abandoned += 1;
      return;
    }
    cancelButton.hidden = true;
    if (samples.length === 0) throw new UnreadableFile(`it is a ${description.format} file that holds no audio frames`);
    const { format, rate, channels, bits, inputRate } = description;
    const frames = samples.length / channels;
    app.material = { id, name, format, rate, channels, bits, inputRate, frames, summary: null };
    app.output = null;
    app.outputSettings = '';
    app.rendering = null;
    app.closeUp = null;
    app.closeUpFrame = Math.max(0, Math.floor(frames / 2 - CLOSE_UP_FRAMES / 2));
    app.playhead = 0;
    showPlayhead();
    // Handed over, not copied: from here on the worker holds the samples.
    const summary = ask({ material: { samples, channels } }, [samples.buffer]);
    app.sliders.forEach(showValue); // the delay's milliseconds at this rate
    say(describeMaterial() + note);
    showAvailability();
    summary.then((answer) => {
      if (app.material?.id !== id) return;
      app.material.summary = answer.summary;
      draw();
    });
    await render();
  } catch (error) {
    if (!stillWanted()) return;
    cancelButton.hidden = true;
    const sentence = error instanceof UnreadableFile ? error.message : `it could not be decoded (${error.message || error}); ${READABLE}`;
    const kept = app.material ? ` ${app.material.name} stays loaded.` : '';
    say(`Cannot use ${name}: ${sentence}.${kept}`, true);
  }
}

cancelButton.addEventListener('click', () => {
  const name = status.textContent.replace(/^Decoding (.*)….*$/, '$1');
  app.loading = 0;
  cancelButton.hidden = true;
  say(`Loading ${name} was cancelled.${app.material ? ` ${app.material.name} stays loaded.` : ''}`);
});

// A new choice stops the decode under way at once, before its bytes are read.
const supersede = () => (app.loading = 0);

$('file').addEventListener('change', async (event) => {
  supersede();
  const [file] = event.target.files;
  if (file) await loadMaterial(file.name, await file.arrayBuffer());
});

$('demo').addEventListener('click', async () => {
  supersede();
  let response;
  try {
    response = await fetch('demo-in.wav');
  } catch (error) {
    return say(`Cannot load the demo material: ${error.message || error}`, true);
  }
  if (!response.ok) return say(`Cannot load the demo material: HTTP ${response.status}`, true);
  await loadMaterial('demo-in.wav', await response.arrayBuffer());
});

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) document.body.classList.remove('dragging');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  supersede();
  const [file, ...others] = event.dataTransfer.files;
  const note = others.length ? `; the page takes one file at a time: ${others.map((other) => other.name).join(', ')} ${others.length === 1 ? 'was' : 'were'} not loaded.` : '';
  if (file) await loadMaterial(file.name, await file.arrayBuffer(), note);
});

// What Play and Download can do now, and why not.
function showAvailability() {
  const loaded = Boolean(app.material);
  playButton.disabled = !loaded;
  downloadButton.disabled = !loaded;
  playReason.hidden = loaded;
  // A hidden hint that a button still names is read out all the same.
  if (loaded) playButton.removeAttribute('aria-describedby');
  else playButton.setAttribute('aria-describedby', 'play-reason');
  downloadButton.setAttribute('aria-describedby', loaded ? 'download-note' : 'play-reason download-note');
  if (loaded) downloadButton.textContent = `Download ${outputName()} (16-bit stereo WAV)`;
}

// ---- Playback ------------------------------------------------------------------------

// The effect node that plays the material, looped, once the material has
// reached it: the worker's 16-bit samples, a slice at a time, so that no
// message is long and the page never holds a whole copy.
app.playbackNode = async (context, bypass, start = 0) => {
  const { channels, frames } = app.material;
  await context.audioWorklet.addModule(new URL('../module/quenvale-processor.js', import.meta.url));
  const node = new AudioWorkletNode(context, 'quenvale', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    processorOptions: { module: app.module, parameters: parameters(), bypass, channels, frames, start },
  });
  node.onprocessorerror = (event) => {
    console.error('processorerror', event);
    say('The effect stopped with an error in the audio thread.', true);
  };
  const ready = new Promise((resolve) => (node.port.onmessage = ({ data }) => data.ready && resolve()));
  for (let first = 0; first < frames; first += SLICE_FRAMES) {
    const slice = await app.inputSlice(first, Math.min(SLICE_FRAMES, frames - first));
    node.port.postMessage({ material: slice, at: first }, [slice.buffer]);
  }
  await ready;
  return node;
};

async function startPlaying() {
  if (app.live || app.starting) return; // a second click while starting changes nothing
  const starting = {};
  app.starting = starting;
  playButton.textContent = 'Starting…';
  playButton.setAttribute('aria-pressed', 'true');
  const context = new AudioContext({ sampleRate: app.material.rate, latencyHint: 'interactive' });
  try {
    const start = app.playhead;
    const node = await app.playbackNode(context, bypassBox.checked, start);
    if (app.starting !== starting) return; // stopped, or another file chosen, meanwhile
    node.connect(context.destination);
    app.live = { context, node, startFrame: start, startTime: context.currentTime };
    app.starting = null;
    playButton.textContent = 'Stop';
    followPlayhead();
  } finally {
    if (app.starting === starting) app.starting = null;
    if (app.live?.context !== context) context.close();
  }
}

function stopPlaying() {
  app.starting = null;
  playButton.textContent = 'Play';
  playButton.setAttribute('aria-pressed', 'false');
  if (!app.live) return;
  app.playhead = playingFrame(); // Play goes on from where it stopped
  app.live.context.close();
  app.live = null;
  showPlayhead();
}

const togglePlaying = () => (app.live ? stopPlaying() : app.material && startPlaying());
playButton.addEventListener('click', togglePlaying);

// ---- Live input ----------------------------------------------------------------------

const liveButton = $('live');
const monitorBox = $('monitor');
const recordButton = $('record');
const liveStatus = $('live-status');

async function startLive() {
  liveButton.disabled = true;
  liveStatus.textContent = 'Asking for the input…';
  try {
    app.liveInput = await startLiveInput({ module: app.module, parameters: parameters(), bypass: bypassBox.checked, monitor: monitorBox.checked });
    liveStatus.textContent = `Live input at ${app.liveInput.rate} Hz, through the effect.`;
    liveButton.textContent = 'Stop live input';
    liveButton.setAttribute('aria-pressed', 'true');
    monitorBox.disabled = false;
    recordButton.disabled = false;
  } catch (error) {
    liveStatus.textContent = `The input could not be opened: ${error.message || error}.`;
  } finally {
    liveButton.disabled = false;
  }
}

async function stopLive() {
  if (app.recording) await stopRecording();
  app.liveInput.stop();
  app.liveInput = null;
  liveButton.textContent = 'Start live input';
  liveButton.setAttribute('aria-pressed', 'false');
  monitorBox.disabled = true;
  recordButton.disabled = true;
  liveStatus.textContent = 'Live input stopped.';
}

async function stopRecording() {
  app.recording = false;
  recordButton.disabled = true;
  const { input, output } = await app.liveInput.stopRecording();
  app.recorded = { input, output, rate: app.liveInput.rate };
  const asWav = (samples) => URL.createObjectURL(new Blob([encodeWavHeader(samples.length, app.recorded.rate, 2), samples], { type: 'audio/wav' }));
  for (const [id, samples] of [['recorded-output', output], ['recorded-input', input]]) {
    const link = $(id);
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = asWav(samples);
  }
  $('recordings').hidden = false;
  recordButton.textContent = 'Record';
  recordButton.setAttribute('aria-pressed', 'false');
  recordButton.disabled = false;
  liveStatus.textContent = `Recorded ${describeDuration(output.length / 2 / app.recorded.rate)}, processed and unprocessed.`;
}

liveButton.addEventListener('click', () => (app.liveInput ? stopLive() : startLive()));
monitorBox.addEventListener('change', () => app.liveInput?.setMonitor(monitorBox.checked));
recordButton.addEventListener('click', () => {
  if (app.recording) return stopRecording();
  app.recording = true;
  app.liveInput.record();
  recordButton.textContent = 'Stop recording';
  recordButton.setAttribute('aria-pressed', 'true');
  liveStatus.textContent = 'Recording…';
});

// ---- The playhead --------------------------------------------------------------------

// The frame that plays now: the worklet loops, from where it started or
// was last sent.
function playingFrame() {
  if (!app.live) return app.playhead;
  const { context, startFrame, startTime } = app.live;
  return (startFrame + Math.floor((context.currentTime - startTime) * app.material.rate)) % app.material.frames;
}

function showPlayhead() {
  const material = app.material;
  const frame = material ? playingFrame() : 0;
  const frames = material?.frames ?? 0;
  const at = material ? describeDuration(frame / material.rate) : describeDuration(0);
  positionOutput.textContent = `${at} / ${describeDuration(material ? frames / material.rate : 0)}`;
  playheadLine.style.left = `${frames ? (100 * frame) / frames : 0}%`;
  overview.setAttribute('aria-valuemax', String(material ? Math.floor(frames / material.rate) : 0));
  overview.setAttribute('aria-valuenow', String(material ? Math.floor(frame / material.rate) : 0));
  overview.setAttribute('aria-valuetext', at);
}

function followPlayhead() {
  if (!app.live) return;
  showPlayhead();
  requestAnimationFrame(followPlayhead);
}

// Moves the playhead, and what plays, to `frame`; the close-up follows.
function seek(frame) {
  const { frames } = app.material;
  app.playhead = Math.max(0, Math.min(frames - 1, Math.round(frame)));
  if (app.live) {
    app.live.node.port.postMessage({ seek: app.playhead });
    Object.assign(app.live, { startFrame: app.playhead, startTime: app.live.context.currentTime });
  }
  app.closeUpFrame = app.playhead - CLOSE_UP_FRAMES / 2;
  showPlayhead();
  draw();
}

// ---- Download ------------------------------------------------------------------------

const outputName = () => `${app.material.name.replace(/\.[^.]*$/, '')}-quenvale.wav`;

// Always the settings on screen: the render of exactly those, waited for or
// started here.
downloadButton.addEventListener('click', async () => {
  if (!app.material) return;
  for (let attempts = 0; app.outputSettings !== settingsKey(); ++attempts) {
    if (attempts === 10) {
      downloadNote.textContent = 'The settings kept changing, so nothing was downloaded: click Download again.';
      return;
    }
    downloadNote.textContent = 'Rendering the settings on screen for the download…';
    await render();
  }
  downloadNote.textContent = '';
  const { rate } = app.material;
  // A Blob copies what it is made of: made in slices, so that no task is long.
  const output = app.output;
  const parts = [encodeWavHeader(output.length, rate, 2)];
  app.downloading = output; // not handed back to the worker meanwhile
  for (let first = 0; first < output.length; first += BLOB_PART_SAMPLES) {
    parts.push(new Blob([output.subarray(first, first + BLOB_PART_SAMPLES)]));
    if (first + BLOB_PART_SAMPLES < output.length) await nextTask();
  }
  app.downloading = null;
  const blob = new Blob(parts, { type: 'audio/wav' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = outputName();
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// ---- Waveforms -----------------------------------------------------------------------

// The overview from the summaries; the close-up from a slice of the input,
// which the worker sends, and the output the page holds.
function draw() {
  const material = app.material;
  if (!material?.summary || !app.output || !app.outputSettings.startsWith(`${material.id}:`)) return;
  const { frames, channels } = material;
  const span = Math.min(CLOSE_UP_FRAMES, frames);
  app.closeUpFrame = Math.max(0, Math.min(app.closeUpFrame, frames - span));
  const first = app.closeUpFrame;
  drawOverview(overview, [{ label: 'Input', summary: material.summary }, { label: 'Output', summary: app.outputSummary }],
    channels, [first / frames, span / frames]);
  $('legend').textContent = channels === 1
    ? 'Mono: the one channel, drawn in blue, is heard on both sides.'
    : 'Blue: left channel, orange: right.';
  if (app.closeUp?.id !== material.id || app.closeUp.first !== first) {
    app.inputSlice(first, span).then((samples) => {
      if (app.material !== material) return;
      app.closeUp = { id: material.id, first, samples };
      if (app.closeUpFrame === first) draw();
    });
    return;
  }
  drawCloseUp($('closeup'), [
    { label: 'Input', samples: app.closeUp.samples, stride: channels },
    { label: 'Output', samples: app.output.subarray(2 * first, 2 * (first + span)), stride: 2 },
  ], channels, span);
}

overview.addEventListener('click', (event) => {
  if (!app.material) return;
  const box = overview.getBoundingClientRect();
  seek(((event.clientX - box.left) / box.width) * app.material.frames);
});

const SEEK_SECONDS = 5;

overview.addEventListener('keydown', (event) => {
  if (!app.material) return;
  const { frames, rate } = app.material;
  const steps = { ArrowLeft: -SEEK_SECONDS * rate, ArrowRight: SEEK_SECONDS * rate, ArrowDown: -SEEK_SECONDS * rate,
    ArrowUp: SEEK_SECONDS * rate, PageDown: -frames / 10, PageUp: frames / 10 };
  if (event.key === ' ') togglePlaying();
  else if (event.key === 'Home') seek(0);
  else if (event.key === 'End') seek(frames - 1);
  else if (event.key in steps) seek(playingFrame() + steps[event.key]);
  else return;
  event.preventDefault();
});

// Space plays and stops from anywhere that it has no other job.
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.target !== document.body) return;
  event.preventDefault();
  togglePlaying();
});

window.addEventListener('resize', draw);

// ---- Start ---------------------------------------------------------------------------

// Offline use: the service worker keeps the page, the module and the demo.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register(new URL('service-worker.js', import.meta.url)).catch((error) => console.warn('no offline copy:', error));
}

app.ready = (async () => {
  try {
    const [module, table] = await Promise.all([
      compileModule(new URL('../module/quenvale.wasm', import.meta.url)),
      fetch('parameters.json').then((response) => response.json()),
    ]);
    app.module = module;
    app.table = table;
    worker.postMessage({ module });
    // The ranges and the units come from the module itself.
    const effect = await Quenvale.create(module, { maxFrames: 2 });
    app.units = measureUnits(effect);
    buildControls(effect);
    buildPresetChooser();
    const problem = restoreSettings(effect);
    showAvailability();
    say(`${problem}Open an audio file, drop one here, or use the demo material.`, problem !== '');
  } catch (error) {
    say(`The effect could not be loaded: ${error.message || error}`, true);
    throw error;
  }
})();
