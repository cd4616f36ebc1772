// SPDX-License-Identifier: MIT
// FLAC files through libFLAC itself (flac.wasm, web/flac/flac_decoder.c),
// which yields the file's integers: the browser's decoder gives floats whose
// scale differs between positive and negative samples, and goes on past
// damage, leaving what follows shifted in time. A damaged or cut file is
// refused with what libFLAC found and where.
import { UnreadableFile } from './formats.js';
import { nextTask } from './tasks.js';
import { countOf, describeDuration } from './units.js';

const PIECE_FRAMES = 1 << 16; // frames taken from the module at a time
const SLICE_MS = 20; // work between turns of the event loop, well below a long task
// Far more than FLAC reaches on silence, whose frames take a few bytes each.
const MOST_FRAMES_PER_BYTE = 4096;

// What flac_step's errors mean, as one clause each.
const PROBLEMS = {
  [-1]: 'the decoder lost sync: the file is damaged or cut short',
  [-2]: 'a frame header is damaged',
  [-3]: "a frame's checksum does not match its data: the file is damaged",
  [-4]: 'it holds reserved values that no FLAC encoder writes: the file is damaged',
  [-5]: 'the browser gave the decoder too little memory',
  [-6]: 'the decoder could not read it',
  [-7]: 'a frame has other channels or another depth than the stream: the file is damaged',
};

let compiled = null;
const flacModule = () => (compiled ??= WebAssembly.compileStreaming(fetch(new URL('flac.wasm', import.meta.url))));

// The C library's file calls, which the decoder links but never makes here.
const NO_FILES = Object.fromEntries(['fd_close', 'fd_read', 'fd_seek', 'fd_write'].map((name) => [name, () => 52]));

// The samples of a FLAC file, interleaved 16-bit, in the file's channels.
// stillWanted() is asked between pieces: once it says no, the decode stops
// and gives null.
export async function decodeFlac(bytes, description, onProgress = () => {}, stillWanted = () => true) {
  const input = new Uint8Array(bytes);
  let read = 0;
  let memory = null;
  const flac_read = (at, wanted) => {
    const count = Math.min(wanted, input.length - read);
    new Uint8Array(memory.buffer, at, count).set(input.subarray(read, read + count));
    read += count;
    return count;
  };
  const instance = await WebAssembly.instantiate(await flacModule(), { env: { flac_read }, wasi_snapshot_preview1: NO_FILES });
  const flac = instance.exports;
  memory = flac.memory;
  flac._initialize();
  const refuse = (code) => {
    const where = flac.flac_frames_decoded() > 0 ? ` after ${describeDuration(flac.flac_frames_decoded() / flac.flac_rate())}` : '';
    throw new UnreadableFile(`it is a FLAC file that cannot be read${where}: ${PROBLEMS[code] ?? PROBLEMS[-6]}`);
  };
  try {
    const opened = flac.flac_open();
    if (opened !== 0) refuse(opened);
    const channels = flac.flac_channels();
    const total = flac.flac_total_frames(); // 0: the stream does not say
    // Room for the length the header declares, where that is plausible for
    // the file's size; a damaged header's length is not taken on trust.
    const plausible = input.length * MOST_FRAMES_PER_BYTE;
    let samples = new Int16Array(Math.min(total || PIECE_FRAMES, plausible) * channels);
    let frames = 0;
    let sliceStart = performance.now();
    for (let result = 0; result === 0; ) {
      result = flac.flac_step(PIECE_FRAMES);
      if (result < 0) refuse(result);
      const held = flac.flac_frames_held();
      if (total && frames + held > total) {
        throw new UnreadableFile(`it is a FLAC file that holds more audio than its header declares (${countOf(total, 'frame')})`);
      }
      if ((frames + held) * channels > samples.length) {
        const room = total ? Math.min(total, 2 * (frames + held)) : 2 * (frames + held);
        const grown = new Int16Array(room * channels);
        grown.set(samples);
        samples = grown;
      }
      samples.set(new Int16Array(memory.buffer, flac.flac_samples(), held * channels), frames * channels);
      frames += held;
      flac.flac_taken();
      if (performance.now() - sliceStart > SLICE_MS) {
        onProgress(read / input.length);
        await nextTask();
        if (!stillWanted()) return null;
        sliceStart = performance.now();
      }
    }
    if (total && frames < total) {
      throw new UnreadableFile(`it is a FLAC file that is cut short: it holds ${describeDuration(frames / flac.flac_rate())} of the ${describeDuration(total / flac.flac_rate())} its header declares`);
    }
    onProgress(1);
    return samples.length === frames * channels ? samples : samples.slice(0, frames * channels);
  } finally {
    flac.flac_close();
  }
}
