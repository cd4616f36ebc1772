// SPDX-License-Identifier: MIT
// The two things the page needs of audio file formats that the browser's
// decoder does not tell: a file's own sample rate (so that nothing is
// resampled), and a 16-bit stereo WAV file to download.

const text = (view, at, length) =>
  at + length <= view.byteLength ? String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + at, length)) : '';

const viewOf = (bytes) =>
  ArrayBuffer.isView(bytes) ? new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new DataView(bytes);

// A WAV file's chunks by name: { 'fmt ': DataView, data: DataView }, or null
// for another format.
function wavChunks(view) {
  const magic = text(view, 0, 4);
  if (!((magic === 'RIFF' || magic === 'RF64') && text(view, 8, 4) === 'WAVE')) return null;
  const chunks = {};
  for (let at = 12; at + 8 <= view.byteLength; ) {
    const name = text(view, at, 4);
    let size = view.getUint32(at + 4, true);
    if (size === 0xffffffff || at + 8 + size > view.byteLength) size = view.byteLength - at - 8; // RF64, or cut short
    chunks[name] ??= new DataView(view.buffer, view.byteOffset + at + 8, size);
    at += 8 + size + (size & 1); // chunks are padded to even sizes
  }
  return chunks;
}

// The sample rate that a WAV (RIFF, RF64) or FLAC file declares, or null.
export function sampleRateOf(bytes) {
  const view = viewOf(bytes);
  const chunks = wavChunks(view);
  if (chunks) return chunks['fmt ']?.byteLength >= 8 ? chunks['fmt '].getUint32(4, true) : null;
  if (magic === 'fLaC' && view.byteLength >= 21) {
    // STREAMINFO comes first: 20 bits of sample rate after 10 bytes of sizes.
    return (view.getUint8(18) << 12) | (view.getUint8(19) << 4) | (view.getUint8(20) >> 4);
  }
  return null;
}

// The channels of a 16-bit PCM WAV file as floats, exactly x / 32768 as the
// hosts convert (browsers' decoders may scale differently), or null for any
// other file: those go to the browser's decoder.
export function decodePcm16Wav(bytes) {
  const chunks = wavChunks(viewOf(bytes));
  const format = chunks?.['fmt '];
  const data = chunks?.data;
  if (!format || !data || format.byteLength < 16) return null;
  const tag = format.getUint16(0, true);
  const extensiblePcm = tag === 0xfffe && format.byteLength >= 26 && format.getUint16(24, true) === 1;
  const channelCount = format.getUint16(2, true);
  if (!(tag === 1 || extensiblePcm) || format.getUint16(14, true) !== 16 || channelCount === 0) return null;
  const frames = Math.floor(data.byteLength / (2 * channelCount));
  const channels = Array.from({ length: channelCount }, () => new Float32Array(frames));
  for (let i = 0; i < frames; ++i) {
    for (let c = 0; c < channelCount; ++c) channels[c][i] = data.getInt16(2 * (i * channelCount + c), true) / 32768;
  }
  return { sampleRate: format.getUint32(4, true), channels };
}

// A canonical 16-bit PCM WAV file of interleaved samples.
export function encodeWav(samples, sampleRate, channels = 2) {
  const dataBytes = samples.length * 2;
  const view = new DataView(new ArrayBuffer(44 + dataBytes));
  const put = (at, string) => [...string].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  put(0, 'RIFF');
  view.setUint32(4, 36 + dataBytes, true);
  put(8, 'WAVE');
  put(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  put(36, 'data');
  view.setUint32(40, dataBytes, true);
  new Int16Array(view.buffer, 44).set(samples);
  return view.buffer;
}
