// SPDX-License-Identifier: MIT
// An Ogg file's pages checked before the browser decodes it: the browser's
// decoder skips a damaged page and stops quietly at a cut, so a file that is
// either would load shorter, with what follows shifted. Every page must
// follow the last, pass its checksum, and the last must end the file and be
// marked as the stream's end, as the quenvale command asks of an Ogg file.
import { describeDuration } from './units.js';
import { nextTask } from './tasks.js';

const SLICE_MS = 20; // work between turns of the event loop, well below a long task

// Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, starting from 0.
const CRC_TABLE = Uint32Array.from({ length: 256 }, (_, byte) => {
  let crc = byte << 24;
  for (let bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04c11db7 : crc << 1;
  return crc >>> 0;
});

function pageCrc(bytes, from, to, crcAt) {
  let crc = 0;
  for (let i = from; i < to; ++i) {
    const byte = i >= crcAt && i < crcAt + 4 ? 0 : bytes[i]; // the checksum's own field counts as zeros
    crc = ((crc << 8) ^ CRC_TABLE[((crc >>> 24) ^ byte) & 0xff]) >>> 0;
  }
  return crc;
}

// null for a whole file, or what is wrong, as the end of a sentence that
// begins "it is an Ogg Vorbis file that"; null too once stillWanted() says
// no. `rate` turns the last good page's position into a time.
export async function checkOggPages(buffer, onProgress, stillWanted, rate) {
  const bytes = new Uint8Array(buffer);
  const view = new DataView(buffer);
  const sequence = new Map(); // serial number: the next page's number
  let granule = 0;
  let last = 0;
  let sliceStart = performance.now();
  const where = () => (granule > 0 ? ` after ${describeDuration(granule / rate)}` : ' at its start');
  for (let at = 0; at < bytes.length; ) {
    if (at + 27 > bytes.length) return `is cut short${where()}: its last page is incomplete`;
    if (view.getUint32(at) !== 0x4f676753) return `is damaged${where()}: the next page is not where the last one ends`; // "OggS"
    const segments = bytes[at + 26];
    let end = at + 27 + segments;
    for (let i = 0; i < segments && end <= bytes.length; ++i) end += bytes[at + 27 + i];
    if (end > bytes.length) return `is cut short${where()}: its last page is incomplete`;
    if (pageCrc(bytes, at, end, at + 22) !== view.getUint32(at + 22, true)) return `is damaged${where()}: a page's checksum does not match its data`;
    const serial = view.getUint32(at + 14, true);
    const number = view.getUint32(at + 18, true);
    if (sequence.has(serial) && sequence.get(serial) !== number) return `is damaged${where()}: pages are missing`;
    sequence.set(serial, number + 1);
    const position = view.getUint32(at + 6, true) + view.getUint32(at + 10, true) * 2 ** 32;
    if (position < 2 ** 53 - 1 && view.getInt32(at + 10, true) !== -1) granule = position; // -1: no packet ends here
    last = at;
    at = end;
    if (performance.now() - sliceStart > SLICE_MS) {
      onProgress(at / bytes.length);
      await nextTask();
      if (!stillWanted()) return null;
      sliceStart = performance.now();
    }
  }
  if (!(bytes[last + 5] & 0x04)) return `is cut short${where()}: its last page is not marked as the stream's end`;
  return null;
}
