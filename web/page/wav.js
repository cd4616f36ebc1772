// SPDX-License-Identifier: MIT
// The header of a canonical 16-bit PCM WAV file, for the download: the
// samples follow it as they are, little-endian as every platform the page
// runs on stores them.
export function encodeWavHeader(sampleCount, sampleRate, channels = 2) {
  const dataBytes = sampleCount * 2;
  if (dataBytes > 0xffffffff - 36) throw new RangeError('too long for a WAV file');
  const view = new DataView(new ArrayBuffer(44));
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
  return view.buffer;
}
