// SPDX-License-Identifier: MIT
// Damaged and cut files, made here from the demo material, are refused with
// the problem named, never loaded short; the lossless and Ogg ones are
// refused by the quenvale command too. MP3 and M4A are held to the length
// their own headers declare.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { demoInput, pageSession, upload } from './browser.js';
import { native } from './native.js';

const session = pageSession('quenvale-page-damaged-');
const { folder, problems } = session;

// Three seconds of the demo material, loud, in the format that `name` ends in.
function whole(name, ...encoder) {
  const path = join(folder, `whole-${name}`);
  if (encoder.length) execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-i', demoInput, '-t', '3', ...encoder, path]);
  else execFileSync('sox', ['-R', demoInput, path, 'trim', '0', '3', 'gain', '-n', '-1']); // -R: the same dither each time
  return readFileSync(path);
}
const cut = (bytes, share) => bytes.subarray(0, Math.floor(bytes.length * share));
// `count` bytes from the middle on written over with `fill`.
function damaged(bytes, count, fill = 0) {
  const copy = Buffer.from(bytes);
  copy.fill(fill, copy.length >> 1, (copy.length >> 1) + count);
  return copy;
}

// A FLAC file whose stream information declares the longest length it can
// hold, 2^36 - 1 frames: about 433 hours at 44.1 kHz.
function endlessFlac(bytes) {
  const copy = Buffer.from(bytes);
  const info = 8; // after "fLaC" and the block's header
  copy[info + 13] |= 0x0f;
  copy.fill(0xff, info + 14, info + 18);
  return copy;
}

// name, its bytes, the page's sentence after "Cannot use NAME: ", whether the command refuses it too.
const CASES = [
  ['cut.wav', () => cut(whole('a.wav'), 0.6), /^it is a WAV file that is cut short: it holds 0:0\d\.\d\d of the 0:03\.00 its header declares\.$/, true],
  ['cut.aiff', () => cut(whole('a.aiff'), 0.6), /^it is an AIFF file that is cut short: it holds 0:0\d\.\d\d of the 0:03\.00 its header declares\.$/, true],
  ['damaged.flac', () => damaged(whole('a.flac'), 20000),
    /^it is a FLAC file that cannot be read after 0:0\d\.\d\d: (a frame's checksum does not match its data: the file is damaged|the decoder lost sync: the file is damaged or cut short)\.$/, true],
  // Cut mid-frame, libFLAC finds the stream's end there, before the length its header declares.
  ['cut.flac', () => cut(whole('a.flac'), 0.5), /^it is a FLAC file that is cut short: it holds 0:01\.\d\d of the 0:03\.00 its header declares\.$/, true],
  ['endless.flac', () => endlessFlac(whole('a.flac')), /^it is a FLAC file that is cut short: it holds 0:03\.00 of the 25971:04\.78 its header declares\.$/, true],
  ['flipped-24.flac', () => damaged(whole('b.flac', '-c:a', 'flac', '-sample_fmt', 's32', '-bits_per_raw_sample', '24'), 3, 0x5a),
    /^it is a FLAC file that cannot be read after 0:0\d\.\d\d: (a frame's checksum does not match its data: the file is damaged|the decoder lost sync: the file is damaged or cut short|a frame header is damaged)\.$/, true],
  ['cut.ogg', () => cut(whole('a.ogg', '-c:a', 'libvorbis'), 0.5), /^it is an Ogg Vorbis file that is cut short after 0:0\d\.\d\d: its last page is incomplete\.$/, true],
  ['damaged.ogg', () => damaged(whole('b.ogg', '-c:a', 'libvorbis'), 2000), /^it is an Ogg Vorbis file that is damaged after 0:0\d\.\d\d: (a page's checksum does not match its data|the next page is not where the last one ends)\.$/, true],
  ['cut.opus', () => cut(whole('a.opus', '-c:a', 'libopus'), 0.5), /^it is an Opus file that is cut short after 0:0\d\.\d\d: its last page is incomplete\.$/, true],
  ['cut.mp3', () => cut(whole('a.mp3', '-c:a', 'libmp3lame'), 0.5), /^it is an MP3 file that is damaged or cut short: it decodes to 0:0\d\.\d\d of the 0:03\.\d\d its header declares\.$/, false],
  ['cut-index-first.m4a', () => cut(whole('a.m4a', '-c:a', 'aac', '-movflags', '+faststart'), 0.5), /^it is an MP4 or M4A file that is cut short: its "mdat" box runs past the end of the file\.$/, false],
  ['cut-index-last.m4a', () => cut(whole('b.m4a', '-c:a', 'aac'), 0.5), /^it is an MP4 or M4A file that is cut short: its "mdat" box runs past the end of the file\.$/, false],
];

test('damaged and cut files are refused, naming the problem, and the file before stays loaded', async () => {
  await upload(session.page, demoInput);
  for (const [name, make, sentence, commandRefuses] of CASES) {
    const path = join(folder, name);
    writeFileSync(path, make());
    const status = await upload(session.page, path, { failing: true });
    const prefix = `Cannot use ${name}: `;
    const kept = ' demo-in.wav stays loaded.';
    assert.ok(status.startsWith(prefix) && status.endsWith(kept), status);
    assert.match(status.slice(prefix.length, -kept.length), sentence, name);
    if (commandRefuses) {
      const run = spawnSync(native.cli, [path, join(folder, `${name}.out.wav`)], { encoding: 'utf8' });
      assert.notEqual(run.status, 0, `${name}: the command refuses it too`);
    }
  }
  assert.deepEqual(problems, []);
});
