// SPDX-License-Identifier: MIT
// Draws input and output one above the other on a canvas, each lane with the
// material's channels (one for a mono file): the whole file from summaries
// (summary.js), or a few hundred frames as lines through the samples.

const COLOURS = { channels: ['#2f6fb3', '#c2571a'], axis: '#b8b8b8', text: '#333' };
const FULL_SCALE = 32768;

function prepare(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, width, height);
  g.font = `${12 * ratio}px sans-serif`;
  return { g, width, height, ratio };
}

// Each lane's frame: its axis and label; draws the lane's channels through `draw`.
function eachLane(surface, labels, channels, draw) {
  const { g, width, height, ratio } = surface;
  const laneHeight = height / labels.length;
  labels.forEach((label, index) => {
    const top = index * laneHeight;
    const middle = top + laneHeight / 2;
    const scale = ((laneHeight / 2) * 0.9) / FULL_SCALE;
    g.strokeStyle = COLOURS.axis;
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(0, middle);
    g.lineTo(width, middle);
    g.stroke();
    for (let channel = 0; channel < channels; ++channel) {
      g.strokeStyle = g.fillStyle = COLOURS.channels[channel];
      g.globalAlpha = 0.75;
      draw(index, channel, middle, scale);
      g.globalAlpha = 1;
    }
    g.fillStyle = COLOURS.text;
    g.fillText(label, 6 * ratio, top + 16 * ratio);
  });
}

// The whole file. lanes: [{ label, summary }], the summaries of equal
// frames; marker: [fraction at, fraction wide] of the close-up.
export function drawOverview(canvas, lanes, channels, marker) {
  const surface = prepare(canvas);
  const { g, width, height, ratio } = surface;
  eachLane(surface, lanes.map((lane) => lane.label), channels, (index, channel, middle, scale) => {
    const { columns, channels: stored, extremes } = lanes[index].summary;
    for (let x = 0; x < width; ++x) {
      const from = Math.floor((x * columns) / width);
      const to = Math.max(from + 1, Math.floor(((x + 1) * columns) / width));
      let low = FULL_SCALE;
      let high = -FULL_SCALE;
      // From the column before's on, so that steep edges stay joined.
      for (let column = Math.max(0, from - 1); column < to && column < columns; ++column) {
        low = Math.min(low, extremes[2 * (column * stored + channel)]);
        high = Math.max(high, extremes[2 * (column * stored + channel) + 1]);
      }
      if (low <= high) g.fillRect(x, middle - high * scale, 1, Math.max(1, (high - low) * scale));
    }
  });
  if (marker) {
    const [at, wide] = marker;
    g.strokeStyle = '#000';
    g.lineWidth = 2 * ratio;
    g.strokeRect(at * width, 1, Math.max(2 * ratio, wide * width), height - 2);
  }
}

// A few frames. lanes: [{ label, samples }], interleaved with `stride`
// samples to a frame, starting at the first frame drawn.
export function drawCloseUp(canvas, lanes, channels, frames) {
  const surface = prepare(canvas);
  const { g, width, ratio } = surface;
  eachLane(surface, lanes.map((lane) => lane.label), channels, (index, channel, middle, scale) => {
    const { samples, stride } = lanes[index];
    g.lineWidth = 1.5 * ratio;
    g.beginPath();
    for (let i = 0; i < frames; ++i) {
      const x = ((i + 0.5) * width) / frames;
      const y = middle - samples[i * stride + channel] * scale;
      if (i === 0) g.moveTo(x, y);
      else g.lineTo(x, y);
    }
    g.stroke();
  });
}
