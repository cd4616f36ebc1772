// SPDX-License-Identifier: MIT
// Every format the page reads, made here with sox and ffmpeg, chosen through
// the page's file input and rendered in Chromium: at the rate the file's own
// header gives, and as the quenvale command renders it. Lossless files are
// compared with the command's render of the same file; lossy ones with its
// render of a WAV file holding the samples the page decoded, since decoders
// may differ in their last bits.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { encodeWavHeader } from '../page/wav.js';
import { demoInput, nativeRender, pageOutput, pageSamples, pageSession, pageSettings, sameSamples, upload } from './browser.js';

const session = pageSession('quenvale-page-formats-');
const { folder, problems } = session;

// A second and a half of the demo material, peaking at -1 dBFS after the mix
// to `channels` (so past half scale, and in its low bits more than 16 bits
// hold where the format is deeper), at `rate`.
const sox = (name, rate, channels, ...format) => () => {
  const path = join(folder, name);
  execFileSync('sox', ['-R', demoInput, '-r', String(rate), '-c', String(channels), ...format, path, 'trim', '0', '1.5', 'gain', '-n', '-1']);
  return path;
};
const ffmpeg = (name, rate, channels, ...codec) => () => {
  const path = join(folder, name);
  const resample = rate ? ['-ar', String(rate)] : []; // none: the encoder picks
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-i', demoInput, '-t', '1.5', ...resample, '-ac', String(channels), ...codec, path]);
  return path;
};

// A WAV file as sox writes it to a pipe, with the sizes of a stream of
// unknown length, or with both sizes 0, as a recorder that stopped before
// fixing its header leaves them: either is read to its end.
const streamed = (name, zeroSizes) => () => {
  const path = join(folder, name);
  const bytes = execFileSync('sox', ['-R', demoInput, '-r', '32000', '-t', 'wav', '-', 'trim', '0', '1.5', 'gain', '-n', '-1'], { maxBuffer: 1 << 26 });
  if (zeroSizes) {
    bytes.writeUInt32LE(0, 4);
    bytes.writeUInt32LE(0, 40);
  }
  writeFileSync(path, bytes);
  return path;
};

// name, how it is made, the rate and channels the page must find, lossless or not.
const FORMATS = [
  ['wav16-48000.wav', sox('wav16-48000.wav', 48000, 2, '-b', '16'), 48000, 2, true],
  ['wav8-mono-11025.wav', sox('wav8-mono-11025.wav', 11025, 1, '-b', '8', '-e', 'unsigned-integer'), 11025, 1, true],
  ['wav24-96000.wav', sox('wav24-96000.wav', 96000, 2, '-b', '24'), 96000, 2, true],
  ['wav32-44100.wav', sox('wav32-44100.wav', 44100, 2, '-b', '32', '-e', 'signed-integer'), 44100, 2, true],
  ['float32-mono-32000.wav', sox('float32-mono-32000.wav', 32000, 1, '-b', '32', '-e', 'floating-point'), 32000, 1, true],
  ['float64-44100.wav', sox('float64-44100.wav', 44100, 2, '-b', '64', '-e', 'floating-point'), 44100, 2, true],
  ['streamed-32000.wav', streamed('streamed-32000.wav', false), 32000, 2, true],
  ['sizes-zero-32000.wav', streamed('sizes-zero-32000.wav', true), 32000, 2, true],
  ['aiff16-22050.aiff', sox('aiff16-22050.aiff', 22050, 2, '-b', '16'), 22050, 2, true],
  ['aifc-float32-44100.aifc', sox('aifc-float32-44100.aifc', 44100, 2, '-b', '32', '-e', 'floating-point'), 44100, 2, true],
  ['aifc-sowt-mono-16000.aifc', ffmpeg('aifc-sowt-mono-16000.aifc', 16000, 1, '-c:a', 'pcm_s16le', '-f', 'aiff'), 16000, 1, true],
  ['aiff24-mono-48000.aiff', sox('aiff24-mono-48000.aiff', 48000, 1, '-b', '24'), 48000, 1, true],
  ['flac16-mono-32000.flac', sox('flac16-mono-32000.flac', 32000, 1, '-b', '16'), 32000, 1, true],
  ['flac24-88200.flac', sox('flac24-88200.flac', 88200, 2, '-b', '24'), 88200, 2, true],
  ['vorbis-44100.ogg', ffmpeg('vorbis-44100.ogg', 44100, 2, '-c:a', 'libvorbis'), 44100, 2, false],
  ['vorbis-mono-22050.ogg', ffmpeg('vorbis-mono-22050.ogg', 22050, 1, '-c:a', 'libvorbis'), 22050, 1, false],
  // Opus carries 48000 Hz whatever it was made from, as the command reads it.
  ['opus-from-44100.opus', ffmpeg('opus-from-44100.opus', null, 2, '-c:a', 'libopus'), 48000, 2, false],
  ['opus-mono-24000.opus', ffmpeg('opus-mono-24000.opus', 24000, 1, '-c:a', 'libopus'), 48000, 1, false],
  ['mp3-32000.mp3', ffmpeg('mp3-32000.mp3', 32000, 2, '-c:a', 'libmp3lame'), 32000, 2, false],
  ['mp3-mono-44100.mp3', ffmpeg('mp3-mono-44100.mp3', 44100, 1, '-c:a', 'libmp3lame'), 44100, 1, false],
  // As phones record: AAC in MP4, mono at 48000 Hz, or stereo.
  ['aac-mono-48000.m4a', ffmpeg('aac-mono-48000.m4a', 48000, 1, '-c:a', 'aac'), 48000, 1, false],
  ['aac-44100.m4a', ffmpeg('aac-44100.m4a', 44100, 2, '-c:a', 'aac', '-movflags', '+faststart'), 44100, 2, false],
];

// A WAV file of the page's decoded samples, which the command then renders.
async function decodedAsWav(name) {
  const { rate, channels } = await session.page.evaluate(() => ({ rate: window.quenvalePage.material.rate, channels: window.quenvalePage.material.channels }));
  const samples = await pageSamples(session.page, 'window.quenvalePage.inputSlice(0, window.quenvalePage.material.frames)');
  const path = join(folder, `${name}.decoded.wav`);
  writeFileSync(path, Buffer.concat([Buffer.from(encodeWavHeader(samples.length, rate, channels)), Buffer.from(samples.buffer)]));
  return { path, frames: samples.length / channels };
}

for (const [name, make, rate, channels, lossless] of FORMATS) {
  test(`${name}: read at ${rate} Hz, ${channels === 1 ? 'mono' : 'stereo'}, rendered as the command renders it`, async () => {
    const file = make();
    const status = await upload(session.page, file);
    assert.match(status, new RegExp(`^${name.replace('.', '\\.')}: ${channels} channels?, ${rate} Hz, 0:01\\.5\\d`), status);
    const output = await pageOutput(session.page);
    if (lossless) {
      // Loud, so that a reader that scales its positive half differently shows.
      const input = await pageSamples(session.page, 'window.quenvalePage.inputSlice(0, window.quenvalePage.material.frames)');
      assert.ok(input.some((sample) => sample > 16384), `${name}: samples above half scale`);
      sameSamples(output, nativeRender(folder, await pageSettings(session.page), file), `${name} against the command`);
    } else {
      const decoded = await decodedAsWav(name);
      // Not resampled: about as many frames as 1.5 s at the file's rate (codecs pad a little).
      assert.ok(Math.abs(decoded.frames - 1.5 * rate) < 0.05 * rate, `${name}: ${decoded.frames} frames`);
      sameSamples(output, nativeRender(folder, await pageSettings(session.page), decoded.path), `${name} against the command on what the page decoded`);
    }
    assert.deepEqual(problems, []);
  });
}
