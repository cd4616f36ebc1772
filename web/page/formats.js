// SPDX-License-Identifier: MIT
// What an audio file is, read from its own header: the format, the sample
// rate, the channels and, for the formats that the page decodes itself, where
// the samples lie. The browser's decoder resamples to its context's rate, so
// the page needs each file's own rate before it decodes anything.
//
// describeAudio(bytes) returns
//   { format, rate, channels, decoder: 'pcm' | 'flac' | 'browser', bits, ... }
// or throws an UnreadableFile whose message is one plain sentence.

import { readMp4 } from './mp4.js';
import { describeDuration } from './units.js';

export const READABLE = 'the page reads WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 and M4A (AAC) files';

export class UnreadableFile extends Error {}

const viewOf = (bytes) =>
  ArrayBuffer.isView(bytes) ? new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new DataView(bytes);

const text = (view, at, length) =>
  at >= 0 && at + length <= view.byteLength
    ? String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + at, length))
    : '';

const refuse = (sentence) => {
  throw new UnreadableFile(sentence);
};

// A file whose audio stops before its header says it does, in the time
// that a musician reads rather than in bytes.
function refuseCut(format, present, declared, bytesPerSecond) {
  refuse(`it is a${format === 'AIFF' ? 'n' : ''} ${format} file that is cut short: it holds ${describeDuration(present / bytesPerSecond)} of the ${describeDuration(declared / bytesPerSecond)} its header declares`);
}

// Only mono and stereo, as the command takes them.
function checkChannels(format, channels) {
  if (channels < 1) refuse(`it is a ${format} file without channels, so it holds no audio`);
  if (channels > 2) refuse(`it is a ${format} file with ${channels} channels; only mono and stereo can be processed`);
  return channels;
}

function checkRate(format, rate) {
  if (!(rate >= 1 && rate <= 768000)) refuse(`it is a ${format} file whose header gives no usable sample rate (${rate})`);
  return rate;
}

// ---- WAV (RIFF, RF64) ------------------------------------------------------------

const WAV_PCM = 1;
const WAV_FLOAT = 3;
const WAV_EXTENSIBLE = 0xfffe;

// The sizes that say "unknown": a recorder that stopped before fixing its
// header leaves 0 or all ones, and sox writes 0x7FFFF000 to a pipe. The
// data then runs to the end of the file, as the command reads it.
const UNKNOWN_WAV_SIZES = [0, 0xffffffff, 0x7ffff000];

function describeWav(view, rf64) {
  let fmt = null;
  let data = null;
  let ds64DataSize = null;
  for (let at = 12; at + 8 <= view.byteLength; ) {
    const name = text(view, at, 4);
    const declared = view.getUint32(at + 4, true);
    const body = at + 8;
    if (rf64 && name === 'ds64' && declared >= 16 && body + 16 <= view.byteLength) {
      ds64DataSize = view.getUint32(body + 8, true) + view.getUint32(body + 12, true) * 2 ** 32;
    }
    if (name === 'fmt ' && !fmt) fmt = new DataView(view.buffer, view.byteOffset + body, Math.max(0, Math.min(declared, view.byteLength - body)));
    if (name === 'data') {
      const available = view.byteLength - body;
      const fromDs64 = rf64 && ds64DataSize !== null && declared === 0xffffffff;
      const size = fromDs64 ? ds64DataSize : declared;
      const unknown = fromDs64 ? size === 0 || size >= 2 ** 53 : UNKNOWN_WAV_SIZES.includes(size); // all ones, as a double
      data = { offset: body, length: unknown ? available : size, available };
      break;
    }
    at = body + declared + (declared & 1); // chunks are padded to even sizes
  }
  if (!fmt || fmt.byteLength < 16) refuse('it is a WAV file without a format chunk');
  if (!data) refuse('it is a WAV file without a data chunk');
  let tag = fmt.getUint16(0, true);
  if (tag === WAV_EXTENSIBLE && fmt.byteLength >= 26) tag = fmt.getUint16(24, true);
  const channels = checkChannels('WAV', fmt.getUint16(2, true));
  const rate = checkRate('WAV', fmt.getUint32(4, true));
  const bits = fmt.getUint16(14, true);
  if (data.length > data.available) refuseCut('WAV', data.available, data.length, rate * channels * (bits / 8));
  delete data.available;
  const integer = tag === WAV_PCM && [8, 16, 24, 32].includes(bits);
  const float = tag === WAV_FLOAT && [32, 64].includes(bits);
  if (!integer && !float) {
    refuse(`it is a WAV file with ${bits}-bit samples of encoding ${tag}, but the page reads WAV files of 8, 16, 24 or 32-bit integer or 32 or 64-bit float samples`);
  }
  return {
    format: 'WAV', rate, channels, bits, decoder: 'pcm', encoding: float ? 'float' : 'integer',
    bigEndian: false, unsigned8: true, ...data,
  };
}

// ---- AIFF, AIFF-C ---------------------------------------------------------------

// The 80-bit extended float that AIFF stores its rate in.
function extended(view, at) {
  const exponent = view.getUint16(at) & 0x7fff;
  const mantissa = view.getUint32(at + 2) * 2 ** 32 + view.getUint32(at + 6);
  if (exponent === 0 && mantissa === 0) return 0;
  return Math.round(mantissa * 2 ** (exponent - 16383 - 63));
}

const AIFC_ENCODINGS = {
  NONE: { encoding: 'integer', bigEndian: true },
  twos: { encoding: 'integer', bigEndian: true },
  sowt: { encoding: 'integer', bigEndian: false },
  fl32: { encoding: 'float', bigEndian: true, bits: 32 },
  FL32: { encoding: 'float', bigEndian: true, bits: 32 },
  fl64: { encoding: 'float', bigEndian: true, bits: 64 },
  FL64: { encoding: 'float', bigEndian: true, bits: 64 },
};

function describeAiff(view, compressed) {
  let comm = null;
  let data = null;
  for (let at = 12; at + 8 <= view.byteLength; ) {
    const name = text(view, at, 4);
    const size = view.getUint32(at + 4);
    const body = at + 8;
    if (name === 'COMM' && body + 18 <= view.byteLength) {
      comm = {
        channels: view.getInt16(body), frames: view.getUint32(body + 2), bits: view.getInt16(body + 6),
        rate: extended(view, body + 8), compression: compressed ? text(view, body + 18, 4) : 'NONE',
      };
    }
    if (name === 'SSND' && body + 8 <= view.byteLength) data = { offset: body + 8 + view.getUint32(body), end: body + size };
    at = body + size + (size & 1);
  }
  if (!comm) refuse('it is an AIFF file without a COMM chunk');
  if (!data) refuse('it is an AIFF file without a sound data chunk');
  const channels = checkChannels('AIFF', comm.channels);
  const rate = checkRate('AIFF', comm.rate);
  const kind = AIFC_ENCODINGS[comm.compression];
  const bits = kind?.bits ?? comm.bits;
  if (!kind || (kind.encoding === 'integer' && ![8, 16, 24, 32].includes(bits))) {
    refuse(`it is an AIFF-C file compressed as "${comm.compression.trim()}" with ${comm.bits}-bit samples, but the page reads AIFF files of 8, 16, 24 or 32-bit integer or 32 or 64-bit float samples`);
  }
  const length = comm.frames * channels * (bits / 8);
  const available = view.byteLength - data.offset;
  if (length > available) refuseCut('AIFF', available, length, rate * channels * (bits / 8));
  return {
    format: 'AIFF', rate, channels, bits, decoder: 'pcm', encoding: kind.encoding, bigEndian: kind.bigEndian,
    unsigned8: false, offset: data.offset, length,
  };
}

// ---- FLAC (flac.js); Ogg, MP3: decoded by the browser ----------------------------

// The length of an ID3v2 tag at the start, which MP3 and FLAC files may carry.
function id3Length(view) {
  if (text(view, 0, 3) !== 'ID3' || view.byteLength < 10) return 0;
  const size = [6, 7, 8, 9].reduce((sum, at) => sum * 128 + (view.getUint8(at) & 0x7f), 0);
  return 10 + size + (view.getUint8(5) & 0x10 ? 10 : 0);
}

function describeFlac(view, at) {
  // STREAMINFO is the first metadata block: 20 bits of rate after 10 bytes
  // of sizes, then 3 bits of channels - 1 and 5 of bits per sample - 1.
  const info = at + 8;
  if (view.getUint8(at + 4) & 0x7f || info + 13 > view.byteLength) refuse('it is a FLAC file without its stream information');
  const rate = checkRate('FLAC', (view.getUint8(info + 10) << 12) | (view.getUint8(info + 11) << 4) | (view.getUint8(info + 12) >> 4));
  const channels = checkChannels('FLAC', ((view.getUint8(info + 12) >> 1) & 7) + 1);
  const bits = (((view.getUint8(info + 12) & 1) << 4) | (view.getUint8(info + 13) >> 4)) + 1;
  return { format: 'FLAC', rate, channels, bits, decoder: 'flac', encoding: 'integer' };
}

function describeOgg(view) {
  // The first page holds the first packet: the codec's identification header.
  const segments = view.getUint8(26);
  const packet = 27 + segments;
  if (text(view, packet, 7) === '\x01vorbis' && packet + 16 <= view.byteLength) {
    const channels = checkChannels('Ogg Vorbis', view.getUint8(packet + 11));
    const rate = checkRate('Ogg Vorbis', view.getUint32(packet + 12, true));
    return { format: 'Ogg Vorbis', rate, channels, decoder: 'browser', encoding: 'lossy' };
  }
  if (text(view, packet, 8) === 'OpusHead' && packet + 16 <= view.byteLength) {
    // Opus always decodes at 48000 Hz; the header's input rate only says
    // what the encoder was given, and the decoder's rate is what the header
    // fixes for every Opus stream.
    const channels = checkChannels('Opus', view.getUint8(packet + 9));
    return { format: 'Opus', rate: 48000, inputRate: view.getUint32(packet + 12, true), channels, decoder: 'browser', encoding: 'lossy' };
  }
  return refuse(`it is an Ogg file of a codec other than Vorbis and Opus (${JSON.stringify(text(view, packet + 1, 6))})`);
}

const MPEG_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
// Layer III bitrates in kbit/s by index, for MPEG-1 and for MPEG-2 and 2.5.
const MPEG1_BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const MPEG2_BITRATES = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];

// A Layer III frame header at `at`: its fields and its length, or null.
function mp3Frame(view, at) {
  if (at + 4 > view.byteLength || view.getUint8(at) !== 0xff || (view.getUint8(at + 1) & 0xe0) !== 0xe0) return null;
  const version = (view.getUint8(at + 1) >> 3) & 3;
  const layer = (view.getUint8(at + 1) >> 1) & 3;
  const bitrateIndex = view.getUint8(at + 2) >> 4;
  const rateIndex = (view.getUint8(at + 2) >> 2) & 3;
  if (version === 1 || layer !== 1 || bitrateIndex === 0 || bitrateIndex === 15 || rateIndex === 3) return null;
  const mpeg1 = version === 3;
  const rate = MPEG_RATES[version][rateIndex];
  const bitrate = (mpeg1 ? MPEG1_BITRATES : MPEG2_BITRATES)[bitrateIndex] * 1000;
  const padding = (view.getUint8(at + 2) >> 1) & 1;
  const mono = view.getUint8(at + 3) >> 6 === 3;
  return {
    version, rate, mono, mpeg1, length: Math.floor(((mpeg1 ? 144 : 72) * bitrate) / rate) + padding,
    framesPerPacket: mpeg1 ? 1152 : 576,
  };
}

// The frame count of a Xing/Info or VBRI header in the first frame, which
// encoders write for the player's sake: the stream's length, which a cut
// or damaged file falls short of.
function mp3DeclaredFrames(view, at, frame) {
  const side = frame.mpeg1 ? (frame.mono ? 17 : 32) : frame.mono ? 9 : 17;
  const xing = at + 4 + side;
  const tag = text(view, xing, 4);
  if ((tag === 'Xing' || tag === 'Info') && xing + 12 <= view.byteLength && view.getUint32(xing + 4) & 1) {
    return view.getUint32(xing + 8) * frame.framesPerPacket;
  }
  if (text(view, at + 36, 4) === 'VBRI' && at + 54 <= view.byteLength) return view.getUint32(at + 50) * frame.framesPerPacket;
  return null;
}

function describeMp3(view, start) {
  // The first frame header, within the first 64 kB, that the next frame's
  // header follows where its length says: a lone pair of sync bytes in other
  // data is not taken for MP3.
  for (let at = start; at + 4 <= Math.min(view.byteLength, start + 65536); ++at) {
    const frame = mp3Frame(view, at);
    const next = frame && mp3Frame(view, at + frame.length);
    if (!next || next.version !== frame.version || next.rate !== frame.rate) continue;
    return {
      format: 'MP3', rate: frame.rate, channels: frame.mono ? 1 : 2, decoder: 'browser', encoding: 'lossy',
      declaredFrames: mp3DeclaredFrames(view, at, frame),
    };
  }
  return null;
}

function describeM4a(view) {
  const track = readMp4(view);
  if (track.problem) refuse(track.problem);
  const channels = checkChannels('M4A', track.channels);
  const rate = checkRate('M4A', track.rate);
  return { format: 'M4A', rate, channels, decoder: 'browser', encoding: 'lossy', declaredFrames: track.declaredFrames };
}

// What the first bytes of other common files say they are, for the sentence.
const OTHER_FORMATS = [
  ['MThd', 'a MIDI file'], ['PK\x03\x04', 'a ZIP archive'], ['%PDF', 'a PDF document'],
  ['\x89PNG', 'a PNG image'], ['\xff\xd8\xff', 'a JPEG image'], ['GIF8', 'a GIF image'],
  ['.snd', 'a Sun/NeXT audio file'], ['caff', 'a Core Audio file'], ['wvpk', 'a WavPack file'],
  ['MAC ', "a Monkey's Audio file"], ['\x1aE\xdf\xa3', 'a Matroska or WebM file'],
];

function describeOther(view, name) {
  if (text(view, 0, 4) === 'RIFF') return `a RIFF file of type "${text(view, 8, 4)}", not WAVE`;
  if (text(view, 0, 4) === 'FORM') return `an IFF file of type "${text(view, 8, 4)}", not AIFF`;
  for (const [magic, what] of OTHER_FORMATS) if (text(view, 0, magic.length) === magic) return what;
  const head = new Uint8Array(view.buffer, view.byteOffset, Math.min(512, view.byteLength));
  if (head.length > 0 && head.every((b) => b === 9 || b === 10 || b === 13 || (b >= 32 && b < 127) || b >= 128)) return 'a text file';
  const extension = /\.([^.]+)$/.exec(name)?.[1];
  return extension ? `a .${extension} file of a format the page does not know` : 'a file of a format the page does not know';
}

export function describeAudio(bytes, name = '') {
  const view = viewOf(bytes);
  if (view.byteLength === 0) refuse('it is empty');
  const magic = text(view, 0, 4);
  if ((magic === 'RIFF' || magic === 'RF64') && text(view, 8, 4) === 'WAVE') return describeWav(view, magic === 'RF64');
  if (magic === 'FORM' && (text(view, 8, 4) === 'AIFF' || text(view, 8, 4) === 'AIFC')) return describeAiff(view, text(view, 8, 4) === 'AIFC');
  if (magic === 'OggS' && view.byteLength >= 28) return describeOgg(view);
  const start = id3Length(view);
  if (text(view, start, 4) === 'fLaC') return describeFlac(view, start);
  if (text(view, 4, 4) === 'ftyp') return describeM4a(view);
  const known = OTHER_FORMATS.some(([magic]) => text(view, 0, magic.length) === magic);
  const mp3 = known ? null : describeMp3(view, start);
  return mp3 ?? refuse(`it seems to be ${describeOther(view, name)}, and ${READABLE}`);
}
