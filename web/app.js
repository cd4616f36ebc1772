// SPDX-License-Identifier: MIT
// The page: material in (a file or the demo), the effect live through the
// AudioWorklet with bypass, the whole file rendered offline through the same
// processor for the waveforms and the download. Every audio context runs at
// the material's own sample rate, so that nothing is resampled.
import { compileModule, Quenvale, toFloat, toSample } from './quenvale.js';
import { drawLanes } from './waveform.js';
import { decodePcm16Wav, encodeWav, sampleRateOf } from './wav.js';

const FALLBACK_RATE = 48000; // for formats whose rate the page cannot read
const CLOSE_UP_FRAMES = 512;
const RERENDER_DELAY_MS = 120; // let a dragged slider settle before the offline render

const $ = (id) => document.getElementById(id);
const status = $('status');
const playButton = $('play');
const downloadButton = $('download');
const bypassBox = $('bypass');
const overview = $('overview');
const presetChooser = $('preset');

const app = {
  module: null,       // the compiled WebAssembly.Module, shared by every context
  table: null,        // the hosts' parameter and preset tables (names, defaults, presets)
  sliders: [],
  material: null,     // { name, rate, buffer: AudioBuffer }
  output: null,       // Int16Array, interleaved stereo: the latest offline render
  renders: 0,         // offline renders finished, for whoever waits on one
  closeUpFrame: 0,
  live: null,         // { context, node, source } while playing
  renderTimer: 0,
  renderSerial: 0,
};
window.quenvalePage = app;

function say(message, isError = false) {
  status.textContent = message;
  status.classList.toggle('error', isError);
}

const parameters = () => app.sliders.map((slider) => Number(slider.value));

async function effectNode(context, bypass) {
  await context.audioWorklet.addModule(new URL('quenvale-processor.js', import.meta.url));
  const node = new AudioWorkletNode(context, 'quenvale', {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers', // mono in: the same on both channels
    processorOptions: { module: app.module, parameters: parameters(), bypass },
  });
  node.onprocessorerror = (event) => {
    console.error('processorerror', event);
    say('The effect stopped with an error in the audio thread.', true);
  };
  return node;
}

// ---- Controls ------------------------------------------------------------------------

function buildControls(effect) {
  const container = $('controls');
  app.table.parameters.forEach((info, index) => {
    const id = `parameter-${info.symbol}`;
    const element = (tag, properties) => Object.assign(document.createElement(tag), properties);
    const label = element('label', { htmlFor: id, textContent: info.label });
    const slider = element('input', { type: 'range', id, step: 1 });
    const output = element('output', { htmlFor: id });
    const meaning = element('p', { className: 'meaning', id: `${id}-meaning`, textContent: info.meaning });
    const row = element('div', { className: 'control' });
    row.append(label, slider, output, meaning);
    slider.min = effect.minimum[index];
    slider.max = effect.maximum[index];
    slider.value = info.default;
    slider.setAttribute('aria-describedby', meaning.id);
    output.textContent = slider.value;
    slider.addEventListener('input', () => {
      output.textContent = slider.value;
      showPreset();
      parametersChanged();
    });
    app.sliders.push(slider);
    container.append(row);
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
    app.sliders[index].nextElementSibling.textContent = app.sliders[index].value;
  });
  showPreset();
  parametersChanged();
}

function parametersChanged() {
  app.live?.node.port.postMessage({ parameters: parameters() });
  clearTimeout(app.renderTimer);
  app.renderTimer = setTimeout(renderOffline, RERENDER_DELAY_MS);
}

$('defaults').addEventListener('click', () => setParameters(app.table.parameters.map((info) => info.default)));

presetChooser.addEventListener('change', () => {
  const preset = app.table.presets.find((p) => p.name === presetChooser.value);
  if (preset) setParameters(preset.values);
});

bypassBox.addEventListener('change', () => app.live?.node.port.postMessage({ bypass: bypassBox.checked }));

// ---- Material ------------------------------------------------------------------------

// 16-bit WAV files are read here, sample for sample; everything else goes to
// the browser's decoder, which resamples to its context's rate: it gets a
// context at the file's own.
async function decode(bytes, rate) {
  const pcm = decodePcm16Wav(bytes);
  if (pcm) {
    const [first] = pcm.channels;
    const buffer = new AudioBuffer({ numberOfChannels: pcm.channels.length, length: Math.max(1, first.length), sampleRate: rate });
    pcm.channels.forEach((channel, index) => buffer.copyToChannel(channel, index));
    return buffer;
  }
  const decoder = new OfflineAudioContext({ numberOfChannels: 2, length: 1, sampleRate: rate });
  return decoder.decodeAudioData(bytes);
}

async function loadMaterial(name, bytes) {
  await app.ready;
  stopPlaying();
  say(`Decoding ${name}…`);
  try {
    const declared = sampleRateOf(bytes);
    const rate = declared ?? FALLBACK_RATE;
    const buffer = await decode(bytes, rate);
    app.material = { name, rate, buffer };
    app.closeUpFrame = Math.max(0, Math.floor(buffer.length / 2 - CLOSE_UP_FRAMES / 2));
    const seconds = (buffer.length / rate).toFixed(2);
    const note = declared ? '' : ` (its rate is unknown here: resampled to ${rate} Hz)`;
    say(`${name}: ${buffer.numberOfChannels} channel${buffer.numberOfChannels > 1 ? 's' : ''}, ${rate} Hz, ${seconds} s${note}`);
    playButton.disabled = false;
    await renderOffline();
  } catch (error) {
    say(`Cannot use ${name}: ${error.message || error}`, true);
  }
}

$('file').addEventListener('change', async (event) => {
  const [file] = event.target.files;
  if (file) await loadMaterial(file.name, await file.arrayBuffer());
});

$('demo').addEventListener('click', async () => {
  const response = await fetch('demo-in.wav');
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
  const [file] = event.dataTransfer.files;
  if (file) await loadMaterial(file.name, await file.arrayBuffer());
});

// ---- Offline render ------------------------------------------------------------------

// The whole file through the processor in an OfflineAudioContext, as 16-bit
// interleaved stereo.
app.renderFile = async (bypass) => {
  const { buffer, rate } = app.material;
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: buffer.length, sampleRate: rate });
  const node = await effectNode(context, bypass);
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(node).connect(context.destination);
  source.start(0);
  const rendered = await context.startRendering();
  const left = rendered.getChannelData(0);
  const right = rendered.getChannelData(1);
  const output = new Int16Array(2 * rendered.length);
  for (let i = 0; i < rendered.length; ++i) {
    output[2 * i] = toSample(left[i]);
    output[2 * i + 1] = toSample(right[i]);
  }
  return output;
};

// What the download holds and the waveforms show: the file as it sounds live
// without bypass.
async function renderOffline() {
  if (!app.material) return;
  const serial = ++app.renderSerial;
  const output = await app.renderFile(false);
  if (serial !== app.renderSerial) return; // a newer render is under way
  app.output = output;
  app.renders += 1;
  downloadButton.disabled = false;
  draw();
}

// ---- Playback ------------------------------------------------------------------------

async function startPlaying() {
  const { buffer, rate } = app.material;
  const context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
  const node = await effectNode(context, bypassBox.checked);
  const source = new AudioBufferSourceNode(context, { buffer, loop: true });
  source.connect(node).connect(context.destination);
  source.start();
  app.live = { context, node, source };
  playButton.textContent = 'Stop';
  playButton.setAttribute('aria-pressed', 'true');
}

function stopPlaying() {
  if (!app.live) return;
  app.live.source.stop();
  app.live.context.close();
  app.live = null;
  playButton.textContent = 'Play';
  playButton.setAttribute('aria-pressed', 'false');
}

playButton.addEventListener('click', () => (app.live ? stopPlaying() : startPlaying()));

// ---- Download ------------------------------------------------------------------------

downloadButton.addEventListener('click', () => {
  const { name, rate } = app.material;
  const blob = new Blob([encodeWav(app.output, rate, 2)], { type: 'audio/wav' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = `${name.replace(/\.[^.]*$/, '')}-quenvale.wav`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// ---- Waveforms -----------------------------------------------------------------------

function lanes() {
  const { buffer } = app.material;
  const input = [buffer.getChannelData(0), buffer.getChannelData(buffer.numberOfChannels > 1 ? 1 : 0)];
  const frames = app.output.length / 2;
  const output = [new Float32Array(frames), new Float32Array(frames)];
  for (let i = 0; i < frames; ++i) {
    output[0][i] = toFloat(app.output[2 * i]);
    output[1][i] = toFloat(app.output[2 * i + 1]);
  }
  return [{ label: 'Input', channels: input }, { label: 'Output', channels: output }];
}

let drawnLanes = null;
function draw() {
  if (!app.output) return;
  drawnLanes = lanes();
  redraw();
}

function redraw() {
  if (!drawnLanes) return;
  const frames = app.material.buffer.length;
  const span = Math.min(CLOSE_UP_FRAMES, frames);
  app.closeUpFrame = Math.max(0, Math.min(app.closeUpFrame, frames - span));
  drawLanes(overview, drawnLanes, 0, frames, [app.closeUpFrame, span]);
  drawLanes($('closeup'), drawnLanes, app.closeUpFrame, span);
  const percent = frames > span ? Math.round((100 * app.closeUpFrame) / (frames - span)) : 0;
  overview.setAttribute('aria-valuenow', String(percent));
  overview.setAttribute('aria-valuetext', `${(app.closeUpFrame / app.material.rate).toFixed(3)} s`);
}

overview.addEventListener('click', (event) => {
  if (!app.material) return;
  const box = overview.getBoundingClientRect();
  app.closeUpFrame = Math.round(((event.clientX - box.left) / box.width) * app.material.buffer.length - CLOSE_UP_FRAMES / 2);
  redraw();
});

overview.addEventListener('keydown', (event) => {
  if (!app.material) return;
  const frames = app.material.buffer.length;
  const steps = { ArrowLeft: -CLOSE_UP_FRAMES / 4, ArrowRight: CLOSE_UP_FRAMES / 4, PageDown: -frames / 10,
    PageUp: frames / 10, ArrowDown: -CLOSE_UP_FRAMES / 4, ArrowUp: CLOSE_UP_FRAMES / 4 };
  if (event.key === 'Home') app.closeUpFrame = 0;
  else if (event.key === 'End') app.closeUpFrame = frames;
  else if (event.key in steps) app.closeUpFrame += Math.round(steps[event.key]);
  else return;
  event.preventDefault();
  redraw();
});

window.addEventListener('resize', redraw);

// ---- Start ---------------------------------------------------------------------------

app.ready = (async () => {
  try {
    const [module, table] = await Promise.all([
      compileModule(new URL('quenvale.wasm', import.meta.url)),
      fetch('parameters.json').then((response) => response.json()),
    ]);
    app.module = module;
    app.table = table;
    // The ranges come from the module itself.
    buildControls(await Quenvale.create(module, { maxFrames: 1 }));
    buildPresetChooser();
    say('Open an audio file, drop one here, or use the demo material.');
  } catch (error) {
    say(`The effect could not be loaded: ${error.message || error}`, true);
    throw error;
  }
})();
