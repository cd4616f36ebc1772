// SPDX-License-Identifier: MIT
// A whole file's waveform in a few thousand columns: the lowest and highest
// sample of each channel in each column, so that the page draws the overview
// of a long file without going through every sample again.
export const SUMMARY_COLUMNS = 4096;

// samples: interleaved 16-bit, `channels` to a frame. Returns
// { columns, channels, extremes }, extremes holding [low, high] per channel
// per column, column after column.
export function summarise(samples, channels) {
  const frames = Math.floor(samples.length / channels);
  const columns = Math.max(1, Math.min(frames, SUMMARY_COLUMNS));
  const extremes = new Int16Array(2 * channels * columns);
  for (let column = 0; column < columns; ++column) {
    const from = Math.floor((column * frames) / columns);
    const to = Math.max(from + 1, Math.floor(((column + 1) * frames) / columns));
    for (let c = 0; c < channels; ++c) {
      let low = 32767;
      let high = -32768;
      for (let i = from; i < to && i < frames; ++i) {
        const value = samples[i * channels + c];
        if (value < low) low = value;
        if (value > high) high = value;
      }
      extremes[2 * (column * channels + c)] = low;
      extremes[2 * (column * channels + c) + 1] = high;
    }
  }
  return { columns, channels, extremes };
}
