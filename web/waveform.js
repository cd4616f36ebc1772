// SPDX-License-Identifier: MIT
// Draws input and output one above the other on a canvas: each lane shows
// both channels of a span of frames, as the range of values under every pixel
// column when the span is long, as lines through the samples when it is short.

const COLOURS = { left: '#2f6fb3', right: '#c2571a', axis: '#b8b8b8', text: '#333' };

// lanes: [{ label, channels: [leftFloats, rightFloats] }], values in -1..1.
// first, count: the span of frames drawn. marker: optional [first, count] of
// a span to outline (the close-up's place in the whole).
export function drawLanes(canvas, lanes, first, count, marker) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, width, height);
  const laneHeight = height / lanes.length;
  g.font = `${12 * ratio}px sans-serif`;
  lanes.forEach((lane, index) => {
    const top = index * laneHeight;
    const middle = top + laneHeight / 2;
    const scale = (laneHeight / 2) * 0.9;
    g.strokeStyle = COLOURS.axis;
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(0, middle);
    g.lineTo(width, middle);
    g.stroke();
    lane.channels.forEach((values, channel) => {
      g.strokeStyle = g.fillStyle = channel === 0 ? COLOURS.left : COLOURS.right;
      g.globalAlpha = 0.75;
      if (count > width) drawRanges(g, values, first, count, width, middle, scale);
      else drawLine(g, values, first, count, width, middle, scale, ratio);
      g.globalAlpha = 1;
    });
    g.fillStyle = COLOURS.text;
    g.fillText(lane.label, 6 * ratio, top + 16 * ratio);
  });
  if (marker) {
    const [at, span] = marker;
    g.strokeStyle = '#000';
    g.lineWidth = 2 * ratio;
    const x = ((at - first) / count) * width;
    g.strokeRect(x, 1, Math.max(2 * ratio, (span / count) * width), height - 2);
  }
}

function drawRanges(g, values, first, count, width, middle, scale) {
  for (let x = 0; x < width; ++x) {
    const from = first + Math.floor((x * count) / width);
    const to = Math.max(from + 1, first + Math.floor(((x + 1) * count) / width));
    let low = Infinity;
    let high = -Infinity;
    // From the column before's last sample on, so that steep edges stay joined.
    for (let i = Math.max(first, from - 1); i < to && i < values.length; ++i) {
      low = Math.min(low, values[i]);
      high = Math.max(high, values[i]);
    }
    if (low > high) continue;
    g.fillRect(x, middle - high * scale, 1, Math.max(1, (high - low) * scale));
  }
}

function drawLine(g, values, first, count, width, middle, scale, ratio) {
  g.lineWidth = 1.5 * ratio;
  g.beginPath();
  for (let i = 0; i < count && first + i < values.length; ++i) {
    const x = ((i + 0.5) * width) / count;
    const y = middle - values[first + i] * scale;
    if (i === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  }
  g.stroke();
}
