// SPDX-License-Identifier: MIT
// Samples to 16 bits exactly as the quenvale command reads them: deeper
// integer samples keep their top 16 bits (the rest is dropped, rounding toward
// minus infinity), 8-bit ones move up by 8 bits, floats become
// round(x * 32768) with halves away from zero, clamped, NaN as 0 (toSample).
// Both functions work in slices of a few milliseconds and give the event loop
// a turn between them, so that a long file never blocks the page.
import { toSample } from '../module/quenvale.js';
import { nextTask } from './tasks.js';

const PIECE_FRAMES = 1 << 14; // frames between looks at the clock
const SLICE_MS = 20; // work between turns of the event loop, well below a long task

// Runs work(first, last) over 0..frames in pieces, giving the event loop a
// turn whenever a slice of SLICE_MS has gone by; false once stillWanted()
// says no, between slices.
async function inSlices(frames, work, onProgress, stillWanted) {
  let sliceStart = performance.now();
  for (let first = 0; first < frames; first += PIECE_FRAMES) {
    const last = Math.min(frames, first + PIECE_FRAMES);
    work(first, last);
    if (performance.now() - sliceStart > SLICE_MS && last < frames) {
      onProgress(last / frames);
      await nextTask();
      if (!stillWanted()) return false;
      sliceStart = performance.now();
    }
  }
  onProgress(1);
  return true;
}

// A WAV or AIFF file's samples, as formats.js described them, into an
// Int16Array of the file's own channels, interleaved; null once stillWanted()
// says no.
export async function decodePcm(bytes, description, onProgress = () => {}, stillWanted = () => true) {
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
  const done = await inSlices(frames, (first, last) => {
    for (let i = first * channels; i < last * channels; ++i) samples[i] = read(i * width);
  }, onProgress, stillWanted);
  return done ? samples : null;
}

// The browser decoder's channels into interleaved 16-bit samples: the
// lossy formats decode to floats, which convert as every host of ours
// converts floats.
export async function samplesFromDecoded(buffer, onProgress = () => {}, stillWanted = () => true) {
  const channels = Math.min(2, buffer.numberOfChannels);
  const frames = buffer.length;
  const planes = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
  const samples = new Int16Array(frames * channels);
  const done = await inSlices(frames, (first, last) => {
    for (let c = 0; c < channels; ++c) {
      const plane = planes[c];
      for (let i = first; i < last; ++i) samples[i * channels + c] = toSample(plane[i]);
    }
  }, onProgress, stillWanted);
  return done ? samples : null;
}
