// SPDX-License-Identifier: MIT
// The controls in a musician's units. Nothing here is typed in from the
// render's arithmetic: each scale is measured from the module itself, by
// rendering a frame or two from empty delay lines, so the page says what the
// effect does, whatever build of it runs.
//   offset:             the output of a silent frame is the DC shift
//   replacement level:  a sample inside its threshold comes out as the level
//   feedback:           what a frame writes into its line, beyond its input,
//                       is the share fed back
const FULL_SCALE = 32768;
const FEEDBACK_PROBE = 8192; // a sample whose share is exact at every feedback value

function probe(effect, parameters, frames) {
  effect.setParameters(parameters);
  effect.cleanup();
  frames.forEach((sample, i) => {
    effect.block[2 * i] = sample;
    effect.block[2 * i + 1] = sample;
  });
  effect.process(frames.length);
  return Array.from(effect.block.subarray(0, 2 * frames.length).filter((_, i) => i % 2 === 0));
}

const low16 = (value) => (value << 16) >> 16;
const signed = (value, digits) => `${value > 0 ? '+' : value < 0 ? '\u2212' : ''}${Math.abs(value).toFixed(digits)}`;
const percent = (level) => `${signed((100 * level) / FULL_SCALE, 1)} % of full scale`;

export function measureUnits(effect) {
  const [min, max] = [Array.from(effect.minimum), Array.from(effect.maximum)];
  const values = (index) => Array.from({ length: max[index] - min[index] + 1 }, (_, k) => min[index] + k);
  const base = [min[0], 0, 0, 0, 0];
  const shift = new Map(values(4).map((v) => [v, probe(effect, Object.assign([...base], { 4: v }), [0])[0]]));
  const neutral = values(4).find((v) => shift.get(v) === 0) ?? min[4];
  // A frame of 1000, then one of 500, which lies inside twice the delayed 1000.
  const level = new Map(values(2).map((v) => [v, probe(effect, [min[0], 2, v, 0, neutral], [1000, 500])[1]]));
  const share = new Map(values(3).map((v) => {
    probe(effect, [min[0], 0, 0, v, neutral], [FEEDBACK_PROBE]);
    const written = effect.leftLine.subarray(1).find((sample) => sample !== 0) ?? FEEDBACK_PROBE;
    return [v, low16(written - FEEDBACK_PROBE) / FEEDBACK_PROBE];
  }));
  const levels = values(2);
  const wrapsAt = levels.find((v, k) => k > 0 && level.get(v) < 0 && level.get(levels[k - 1]) > 0) ?? null;
  return { shift, level, share, wrapsAt, neutralOffset: neutral };
}

// The text beside a control and what a screen reader hears: the value in
// the musician's unit, with the raw value where it helps.
export function describeValue(units, symbol, value, rate) {
  switch (symbol) {
    case 'delay':
      return rate ? `${(1000 * value / rate).toFixed(2)} ms (${countOf(value, 'frame')} at ${rate} Hz)` : countOf(value, 'frame');
    case 'threshold_gain':
      return `\u00d7${value} the delayed sample`;
    case 'replacement_level': {
      const level = units.level.get(value);
      if (level === 0) return 'silence (0)';
      const decibels = 20 * Math.log10(Math.abs(level) / FULL_SCALE);
      const wrapped = units.wrapsAt !== null && value >= units.wrapsAt ? ', wrapped negative' : '';
      return `${percent(level)}, ${signed(decibels, 1)} dBFS (${signed(level, 0)}${wrapped})`;
    }
    case 'feedback':
      return `${(100 * units.share.get(value)).toFixed(1)} % fed back`;
    case 'offset':
      return `DC shift ${percent(units.shift.get(value))}`;
    default:
      return String(value);
  }
}

// A length of time as m:ss.ss, as a player shows it; minutes go on past 59.
export function describeDuration(seconds) {
  const hundredths = Math.round(seconds * 100);
  const minutes = Math.floor(hundredths / 6000);
  const rest = ((hundredths % 6000) / 100).toFixed(2).padStart(5, '0');
  return `${minutes}:${rest}`;
}

export const countOf = (count, noun) => `${count} ${noun}${count === 1 ? '' : 's'}`;
