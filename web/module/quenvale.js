// SPDX-License-Identifier: MIT
// Quenvale's WebAssembly build as an ES module, for browsers, AudioWorklets
// and Node alike: no framework, no bundler, no dependency.
//
//   import { Quenvale } from './quenvale.js';  // or 'quenvale', the npm package
//   const effect = await Quenvale.create();    // quenvale.wasm beside this file
//   const other = await Quenvale.create(bytesOrUrlOrModule);
//   effect.setParameters([20, 2, 8, 32, 50]);
//   effect.render(int16Interleaved);          // in place
//   effect.renderChannels(left, right);       // Float32Arrays, in place
//
// The module has no allocator. Each Quenvale owns one instance of it and lays
// out, in pages it adds with memory.grow, what a 32-bit host owns: the record
// (mute at 14, force at 15, the addresses of the parameters, left line and
// right line at 16, 20 and 24), the five parameters, both delay lines and a
// block. All of it is laid out once; rendering allocates nothing.

export const PARAMETER_COUNT = 5;

// The module and the AudioWorklet processor, beside this file in the npm
// package and on the page's site alike; in Node file: URLs. Undefined in an
// AudioWorkletGlobalScope, which has no URL (and needs neither).
const beside = (name) => (typeof URL === 'undefined' ? undefined : new URL(name, import.meta.url));
export const moduleUrl = beside('./quenvale.wasm');
export const processorUrl = beside('./quenvale-processor.js');
export const LINE_LENGTH = 3001; // element 0 is the read position, then the ring

const PAGE_BYTES = 65536;
const RECORD_BYTES = 28;
const MUTE_AT = 14;
const FORCE_AT = 15;
const PARAMS_AT = 16;
const LEFT_LINE_AT = 20;
const RIGHT_LINE_AT = 24;

const claimedInstances = new WeakSet();

const alignUp = (value, alignment) => Math.ceil(value / alignment) * alignment;

// Float to 16 bits as all of Quenvale's hosts convert: round(x * 32768) with
// halves away from zero, clamped to -32768..32767, NaN as 0. (Math.round
// rounds halves up, which differs at negative halves.)
export function toSample(x) {
  const scaled = x * 32768;
  if (scaled >= 32767) return 32767;
  if (scaled <= -32768) return -32768;
  if (scaled !== scaled) return 0;
  const whole = Math.trunc(scaled);
  const remainder = scaled - whole; // exact
  return whole + (remainder >= 0.5) - (remainder <= -0.5);
}

// 16 bits to float: exact.
export function toFloat(sample) {
  return sample / 32768;
}

// Compiles the module from bytes, a URL or a URL's string (fetched; a file:
// URL object is read instead, since Node's fetch refuses those) or a
// Response; by default the one beside this file.
export async function compileModule(source = moduleUrl) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof URL && source.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    source = await readFile(source);
  } else if (typeof source === 'string' || source instanceof URL) {
    source = await fetch(source);
  }
  if (typeof Response !== 'undefined' && source instanceof Response) {
    if (!source.ok) throw new Error(`cannot load ${source.url}: HTTP ${source.status}`);
    source = await source.arrayBuffer();
  }
  return WebAssembly.compile(source);
}

export class Quenvale {
  // An effect on a fresh instance of the module: from bytes, a URL or a
  // compiled WebAssembly.Module, by default the one beside this file.
  // Options as for the constructor.
  static async create(source, options) {
    const module = await compileModule(source);
    return new Quenvale(await WebAssembly.instantiate(module, {}), options);
  }

  // Synchronous, from an instance (an AudioWorklet builds its own this way).
  // maxFrames: the largest block, in stereo frames, that render calls take at
  // once; longer arrays are rendered in pieces of that size.
  constructor(instance, { maxFrames = 4096 } = {}) {
    if (!(Number.isInteger(maxFrames) && maxFrames > 0)) throw new RangeError('maxFrames must be a positive integer');
    // A second layout in the same memory would detach the first one's views.
    if (claimedInstances.has(instance)) throw new Error('this instance already belongs to a Quenvale');
    claimedInstances.add(instance);
    const { memory, plugin_minmax, plugin_cleanup, plugin_render } = instance.exports;
    this.maxFrames = maxFrames;

    const record = 0;
    const params = alignUp(record + RECORD_BYTES, 16);
    const ranges = alignUp(params + 2 * PARAMETER_COUNT, 16);
    const left = alignUp(ranges + 4 * PARAMETER_COUNT, 16);
    const right = alignUp(left + 2 * LINE_LENGTH, 16);
    const block = alignUp(right + 2 * LINE_LENGTH, 16);
    const bytes = block + 4 * maxFrames;
    const base = memory.grow(Math.ceil(bytes / PAGE_BYTES)) * PAGE_BYTES;

    // Views only after the memory has grown: growing detaches earlier ones.
    const buffer = memory.buffer;
    this.params = new Int16Array(buffer, base + params, PARAMETER_COUNT);
    this.leftLine = new Int16Array(buffer, base + left, LINE_LENGTH);
    this.rightLine = new Int16Array(buffer, base + right, LINE_LENGTH);
    this.block = new Int16Array(buffer, base + block, 2 * maxFrames);
    this._record = new DataView(buffer, base + record, RECORD_BYTES);
    this._record.setUint32(PARAMS_AT, base + params, true);
    this._record.setUint32(LEFT_LINE_AT, base + left, true);
    this._record.setUint32(RIGHT_LINE_AT, base + right, true);
    this._recordAddress = base + record;
    this._blockAddress = base + block;
    this._cleanup = plugin_cleanup;
    this._render = plugin_render;

    plugin_minmax(base + ranges, base + ranges + 2 * PARAMETER_COUNT);
    this.minimum = Int16Array.from(new Int16Array(buffer, base + ranges, PARAMETER_COUNT));
    this.maximum = Int16Array.from(new Int16Array(buffer, base + ranges + 2 * PARAMETER_COUNT, PARAMETER_COUNT));
  }

  // Writes all five parameters; they take effect from the next block on.
  setParameters(values) {
    if (values.length !== PARAMETER_COUNT) throw new RangeError(`expected ${PARAMETER_COUNT} parameters`);
    this.params.set(values);
  }

  get mute() { return this._record.getUint8(MUTE_AT) !== 0; }
  set mute(on) { this._record.setUint8(MUTE_AT, on ? 1 : 0); }
  get force() { return this._record.getUint8(FORCE_AT) !== 0; }
  set force(on) { this._record.setUint8(FORCE_AT, on ? 1 : 0); }

  // Empties both delay lines and puts their read positions back to 0.
  cleanup() {
    this._cleanup(0, this._recordAddress);
  }

  // plugin_render on `block` as it stands, in place: `frames` frames of
  // `channels` channels of `bits` bits, as the core's gate reads them.
  process(frames, channels = 2, bits = 16) {
    const silenced = Math.trunc((bits * frames * channels) / 16);
    if (Math.max(2 * frames, silenced) > this.block.length) {
      throw new RangeError(`block of ${frames} frames exceeds the ${this.maxFrames} laid out`);
    }
    this._render(this._recordAddress, this._blockAddress, frames, 0, channels, bits);
  }

  // Renders interleaved 16-bit stereo in place, in pieces of maxFrames.
  render(samples) {
    const frames = samples.length >> 1;
    const block = this.block;
    for (let start = 0; start < frames; start += this.maxFrames) {
      const count = Math.min(this.maxFrames, frames - start);
      const first = 2 * start;
      for (let i = 0; i < 2 * count; ++i) block[i] = samples[first + i];
      this.process(count);
      for (let i = 0; i < 2 * count; ++i) samples[first + i] = block[i];
    }
  }

  // Renders two float channels in place, converted to 16 bits and back as the
  // plug-ins convert them (toSample, toFloat).
  renderChannels(left, right) {
    const frames = left.length;
    if (right.length !== frames) throw new RangeError('the two channels differ in length');
    const block = this.block;
    for (let start = 0; start < frames; start += this.maxFrames) {
      const count = Math.min(this.maxFrames, frames - start);
      for (let i = 0; i < count; ++i) {
        block[2 * i] = toSample(left[start + i]);
        block[2 * i + 1] = toSample(right[start + i]);
      }
      this.process(count);
      for (let i = 0; i < count; ++i) {
        left[start + i] = toFloat(block[2 * i]);
        right[start + i] = toFloat(block[2 * i + 1]);
      }
    }
  }
}
