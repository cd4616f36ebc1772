// SPDX-License-Identifier: MIT
// Samples to 16 bits exactly as the quenvale command reads them: deeper
// integer samples keep their top 16 bits (the rest is dropped, rounding toward
// minus infinity), 8-bit ones move up by 8 bits, floats become
// round(x * 32768) with halves away from zero, clamped, NaN as 0 (toSample).
// Every function here works in slices and gives the event loop a turn between
// them, so that a long file never blocks the page.
import { toSample } from './quenvale.js';
import { nextTask } from './tasks.js';

const SLICE_FRAMES = 1 << 18;

// A WAV or AIFF file's samples, as formats.js described them, into an
// Int16Array of the file's own channels, interleaved.
export async function decodePcm(bytes, description, onProgress = () => {}) {
  const { channels, bits, encoding, bigEndian, unsigned8, offset } = description;
  const width = bits / 8;
  const frames = Math.floor(description.length / (width * channels));
  const count = frames * channels;
  const view = new DataView(bytes, offset, count * width);
  const little = !bigEndian;
  // 16-bit little-endian samples at an even offset are used where they lie.
  if (encoding === 'integer' && bits === 16 && little && offset % 2 === 0) return new Int16Array(bytes, offset, count);
  const samples = new Int16Array(count);
  const read = {
    integer8: unsigned8 ? (at) => (view.getUint8(at) - 128) << 8 : (at) => view.getInt8(at) << 8,
    integer16: (at) => view.getInt16(at, little),
    // The top two bytes of the three, or of the four.
    integer24: little ? (at) => view.getInt16(at + 1, true) : (at) => view.getInt16(at, false),
    integer32: little ? (at) => view.getInt16(at + 2, true) : (at) => view.getInt16(at, false),
    float32: (at) => toSample(view.getFloat32(at, little)),
    float64: (at) => toSample(view.getFloat64(at, little)),
  }[encoding + bits];
  for (let first = 0; first < count; first += SLICE_FRAMES * channels) {
    const last = Math.min(count, first + SLICE_FRAMES * channels);
    for (let i = first; i < last; ++i) samples[i] = read(i * width);
    onProgress(last / count);
    await nextTask();
  }
  return samples;
}

// The browser decoder's channels into interleaved 16-bit samples. Integer
// formats come back as v / 2^(bits - 1) (give or take Chromium's asymmetric
// scale, far below half a step at up to 24 bits): rounded back to v first,
// then narrowed as the command narrows. Lossy formats decode to floats, which
// convert as every host of ours converts floats.
export async function samplesFromDecoded(buffer, description, onProgress = () => {}) {
  const channels = Math.min(2, buffer.numberOfChannels);
  const frames = buffer.length;
  const planes = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
  const samples = new Int16Array(frames * channels);
  let convert = toSample;
  if (description.encoding === 'integer') {
    const bits = description.bits;
    const scale = 2 ** (bits - 1);
    const narrow = 2 ** (bits - 16); // below 16 bits a fraction: the samples move up
    convert = (x) => Math.max(-32768, Math.min(32767, Math.floor(Math.round(x * scale) / narrow)));
  }
  for (let first = 0; first < frames; first += SLICE_FRAMES) {
    const last = Math.min(frames, first + SLICE_FRAMES);
    for (let c = 0; c < channels; ++c) {
      const plane = planes[c];
      for (let i = first; i < last; ++i) samples[i * channels + c] = convert(plane[i]);
    }
    onProgress(last / frames);
    await nextTask();
  }
  return samples;
}
