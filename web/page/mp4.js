// SPDX-License-Identifier: MIT
// MP4 audio (M4A, as phones record it) read from its boxes: the sample rate
// and channels of its first sound track, for the browser's decoder, and the
// track's length, which a decode that comes out shorter falls short of. A
// box that runs past the end of the file means the file was cut short.

// The boxes inside [from, to): { name, body, end }.
function boxes(view, from, to) {
  const found = [];
  for (let at = from; at + 8 <= to; ) {
    let size = view.getUint32(at);
    let body = at + 8;
    if (size === 1 && at + 16 <= to) {
      size = view.getUint32(at + 8) * 2 ** 32 + view.getUint32(at + 12);
      body = at + 16;
    } else if (size === 0) {
      size = to - at; // runs to the end
    }
    const name = String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + at + 4, 4));
    if (size < body - at) return { found, cut: { name, at } };
    if (at + size > to) return { found, cut: { name, at, size, present: to - at } };
    found.push({ name, body, end: at + size });
    at += size;
  }
  return { found, cut: null };
}

// The channel configuration of the AudioSpecificConfig inside an esds box,
// or 0 where it is not given there: the descriptors are tag, size (7 bits a
// byte, high bit for more), body.
function aacChannels(view, esds) {
  let at = esds.body + 4; // version and flags
  const descriptor = () => {
    const tag = view.getUint8(at++);
    let size = 0;
    for (let i = 0; i < 4; ++i) {
      const byte = view.getUint8(at++);
      size = size * 128 + (byte & 0x7f);
      if (!(byte & 0x80)) break;
    }
    return { tag, size };
  };
  if (descriptor().tag !== 0x03) return 0;
  const flags = view.getUint8(at + 2);
  at += 3 + (flags & 0x80 ? 2 : 0) + (flags & 0x20 ? 1 + view.getUint8(at + 3) : 0) + (flags & 0x40 ? 2 : 0);
  if (descriptor().tag !== 0x04) return 0;
  at += 13;
  if (descriptor().tag !== 0x05 || at + 2 > esds.end) return 0;
  // 5 bits of object type (31: 6 more follow), 4 of rate index (15: 24 bits of rate follow), 4 of channels.
  let bit = 0;
  const bits = (count) => {
    let value = 0;
    for (let i = 0; i < count; ++i, ++bit) value = value * 2 + ((view.getUint8(at + (bit >> 3)) >> (7 - (bit & 7))) & 1);
    return value;
  };
  if (bits(5) === 31) bits(6);
  if (bits(4) === 15) bits(24);
  return bits(4);
}

const child = (view, box, name) => boxes(view, box.body, box.end).found.find((b) => b.name === name);

// The sound track's facts: { rate, channels, declaredFrames }, or a
// sentence saying what is wrong, as { problem }.
export function readMp4(view) {
  const top = boxes(view, 0, view.byteLength);
  if (top.cut) {
    return { problem: `it is an MP4 or M4A file that is cut short: its "${top.cut.name}" box runs past the end of the file` };
  }
  const moov = top.found.find((b) => b.name === 'moov');
  if (!moov) return { problem: 'it is an MP4 or M4A file without its index (the "moov" box)' };
  for (const trak of boxes(view, moov.body, moov.end).found.filter((b) => b.name === 'trak')) {
    const mdia = child(view, trak, 'mdia');
    const hdlr = mdia && child(view, mdia, 'hdlr');
    if (!hdlr || String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + hdlr.body + 8, 4)) !== 'soun') continue;
    const mdhd = child(view, mdia, 'mdhd');
    const stbl = child(view, child(view, mdia, 'minf') ?? mdia, 'stbl');
    const stsd = stbl && child(view, stbl, 'stsd');
    if (!mdhd || !stsd) break;
    const longTimes = view.getUint8(mdhd.body) === 1; // version 1: 64-bit times
    const timescale = view.getUint32(mdhd.body + (longTimes ? 20 : 12));
    const duration = longTimes
      ? view.getUint32(mdhd.body + 24) * 2 ** 32 + view.getUint32(mdhd.body + 28)
      : view.getUint32(mdhd.body + 16);
    // The first sample entry after stsd's version, flags and count: an
    // audio entry holds its rate (16.16) at 32. Its channel count is 2
    // whatever the track holds, as MP4 writers fill it in: AAC's own
    // configuration, in the esds box after the entry's fields, says.
    const entry = stsd.body + 8;
    const rate = view.getUint32(entry + 32) >>> 16 || timescale;
    const entryEnd = Math.min(stsd.end, entry + view.getUint32(entry));
    const esds = boxes(view, entry + 36, entryEnd).found.find((b) => b.name === 'esds');
    const channels = (esds && aacChannels(view, esds)) || view.getUint16(entry + 24);
    return { rate, channels, declaredFrames: timescale ? Math.round((duration * rate) / timescale) : null };
  }
  return { problem: 'it is an MP4 file without a sound track' };
}
