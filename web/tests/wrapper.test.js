// SPDX-License-Identifier: MIT
// The WebAssembly module through web/module/quenvale.js against libquenvale.so
// through the native reference program: the module's sections, the ranges,
// the float conversion, and random block sequences on the 16-bit and the
// float path, compared bit for bit.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { LINE_LENGTH, PARAMETER_COUNT, Quenvale, toSample } from '../module/quenvale.js';
import { ByteWriter, randomSource, runReference, wasmPath } from './native.js';

const moduleBytes = readFileSync(wasmPath);
const compiled = new WebAssembly.Module(moduleBytes);
const seed = Number(process.env.QUENVALE_TEST_SEED ?? 20261218);

test('the module exports the four entry points and its memory, and imports nothing', () => {
  assert.deepEqual(WebAssembly.Module.imports(compiled), []);
  const exports = WebAssembly.Module.exports(compiled).sort((a, b) => a.name.localeCompare(b.name));
  assert.deepEqual(exports, [
    { name: 'memory', kind: 'memory' },
    { name: 'plugin_cleanup', kind: 'function' },
    { name: 'plugin_init', kind: 'function' },
    { name: 'plugin_minmax', kind: 'function' },
    { name: 'plugin_render', kind: 'function' },
  ]);
});

test('the ranges are what plugin_minmax reports natively', async () => {
  const effect = await Quenvale.create(compiled);
  const reference = new Int16Array(runReference('ranges').buffer);
  assert.deepEqual(Array.from(effect.minimum), Array.from(reference.subarray(0, PARAMETER_COUNT)));
  assert.deepEqual(Array.from(effect.maximum), Array.from(reference.subarray(PARAMETER_COUNT)));
});

test('toSample converts as the hosts do, halves away from zero', () => {
  const step = 1 / 32768;
  const halves = [0.5, 1.5, 2.5, 100.5, 16383.5, 32765.5, 32766.5, 32767.5, 32768.5].flatMap((k) => [k, -k]);
  const table = [
    0, -0, 1, -1, 2, -2, 1e30, -1e30, Infinity, -Infinity, NaN, 1e-45, -1e-45, 0.99999994, -0.99999994,
    ...halves.map((k) => k * step),
    // Just inside and just past a half.
    ...halves.flatMap((k) => [Math.fround(k * step * (1 - 2 ** -20)), Math.fround(k * step * (1 + 2 ** -20))]),
  ];
  const random = randomSource(seed);
  for (let i = 0; i < 2000; ++i) table.push(Math.fround((random.unit() * 2.4 - 1.2) * (random.int(0, 1) ? 1 : 1e-3)));
  const values = Float32Array.from(table);
  const reference = new Int16Array(runReference('convert', Buffer.from(values.buffer)).buffer);
  assert.deepEqual(Array.from(values, toSample), Array.from(reference));
  // The rounding that Math.round would get wrong.
  assert.equal(toSample(-0.5 * step), -1);
  assert.equal(toSample(-2.5 * step), -3);
});

// ---- Random block sequences ------------------------------------------------------

const formats = [[1, 8], [1, 16], [2, 8], [2, 24], [6, 16], [2, 16]]; // [channels, bits]

// Within the ranges, or any 16-bit values, as a host that breaks the limits passes.
function randomParameters(random, delay, anyValues) {
  if (anyValues) return [delay ?? random.int(-32768, 32767), ...Array.from({ length: 4 }, () => random.int(-32768, 32767))];
  return [delay ?? random.int(1, 90), random.int(0, 100), random.int(0, 100), random.int(0, 127), random.int(0, 100)];
}

function randomLine(random) {
  const line = new Int16Array(LINE_LENGTH);
  for (let i = 1; i < LINE_LENGTH; ++i) line[i] = random.int(-32768, 32767);
  line[0] = random.int(0, 2999);
  return line;
}

// Loud, moderate or quiet material, so that thresholds catch some samples.
function randomSamples(random, count) {
  const scale = [32768, 3000, 300][random.int(0, 2)];
  const samples = new Int16Array(count);
  for (let i = 0; i < count; ++i) samples[i] = Math.max(-32768, Math.min(32767, random.int(-scale, scale)));
  return samples;
}

const specialFloats = [NaN, Infinity, -Infinity, 0, -0, 1, -1, 1.5, -1.5, 0.5 / 32768, -0.5 / 32768, 2.5 / 32768, -2.5 / 32768];

function randomFloats(random, count) {
  const values = new Float32Array(count);
  for (let i = 0; i < count; ++i) {
    const kind = random.int(0, 9);
    if (kind === 0) values[i] = specialFloats[random.int(0, specialFloats.length - 1)];
    else if (kind === 1) values[i] = (random.int(-32768, 32767) + 0.5) / 32768; // an exact half
    else values[i] = random.unit() * 2.4 - 1.2;
  }
  return values;
}

// One case per delay: random lines at random positions, then blocks with new
// parameters, flags and formats in between, on one path or the other.
function randomCases(random, isFloat, anyValues) {
  const cases = [];
  for (let delay = 1; delay <= 90; ++delay) {
    const blocks = [];
    const count = random.int(2, 5);
    for (let b = 0; b < count; ++b) {
      const flags = random.int(0, 7);
      const block = {
        isFloat,
        mute: flags === 0 ? 1 : 0,
        force: flags === 1 ? 1 : 0,
        params: randomParameters(random, b === 0 || random.int(0, 1) ? delay : undefined, anyValues),
        channels: 2,
        bits: 16,
      };
      if (isFloat) {
        block.frames = [0, 1, 127, 128][random.int(0, 3)] + random.int(0, 1) * random.int(0, 700);
        block.left = randomFloats(random, block.frames);
        block.right = randomFloats(random, block.frames);
      } else if (random.int(0, 3) === 0) {
        [block.channels, block.bits] = formats[random.int(0, formats.length - 1)];
        block.frames = [-3, 0, 1, random.int(2, 100)][random.int(0, 3)];
        const length = Math.max(2 * block.frames, Math.trunc((block.bits * block.frames * block.channels) / 16), 0);
        block.samples = randomSamples(random, length);
      } else {
        block.frames = random.int(0, 1) ? random.int(1, 700) : random.int(0, 3);
        block.samples = randomSamples(random, 2 * block.frames);
      }
      blocks.push(block);
    }
    cases.push({ left: randomLine(random), right: randomLine(random), blocks });
  }
  return cases;
}

function encodeCases(cases) {
  const out = new ByteWriter();
  out.u32(cases.length);
  for (const c of cases) {
    out.typed(c.left);
    out.typed(c.right);
    out.u32(c.blocks.length);
    for (const b of c.blocks) {
      out.bytes([b.isFloat ? 1 : 0, b.mute, b.force, b.channels, b.bits, 0, 0, 0]);
      out.typed(Int16Array.from([...b.params, 0]));
      out.i32(b.frames);
      if (b.isFloat) {
        out.u32(b.frames);
        out.typed(b.left);
        out.typed(b.right);
      } else {
        out.u32(b.samples.length);
        out.typed(b.samples);
      }
    }
  }
  return out.finish();
}

// The module's results, laid out as the reference program writes its own.
function renderWithModule(effect, cases) {
  const out = new ByteWriter();
  for (const c of cases) {
    effect.leftLine.set(c.left);
    effect.rightLine.set(c.right);
    for (const b of c.blocks) {
      effect.setParameters(b.params);
      effect.mute = b.mute;
      effect.force = b.force;
      if (b.isFloat) {
        const left = b.left.slice();
        const right = b.right.slice();
        effect.renderChannels(left, right);
        out.typed(left);
        out.typed(right);
      } else if (b.channels === 2 && b.bits === 16) {
        const samples = b.samples.slice();
        effect.render(samples);
        out.typed(samples);
      } else {
        effect.block.set(b.samples);
        effect.process(b.frames, b.channels, b.bits);
        out.typed(effect.block.slice(0, b.samples.length));
      }
    }
    out.typed(effect.leftLine);
    out.typed(effect.rightLine);
  }
  return out.finish();
}

function firstDifference(actual, expected) {
  const length = Math.min(actual.length, expected.length);
  for (let i = 0; i < length; ++i) if (actual[i] !== expected[i]) return i;
  return actual.length === expected.length ? -1 : length;
}

// Pieces of 256 frames, so that longer blocks are rendered in several calls;
// or whole blocks, so that the paths of blocks from 512 frames on are taken.
const randomVariants = [
  { name: '16-bit path', isFloat: false, seedOffset: 0, maxFrames: 256 },
  { name: 'float path', isFloat: true, seedOffset: 1, maxFrames: 256 },
  { name: '16-bit path, parameters outside their ranges', isFloat: false, anyValues: true, seedOffset: 2, maxFrames: 256 },
  { name: '16-bit path, whole blocks', isFloat: false, seedOffset: 3, maxFrames: 1024 },
];
for (const { name, isFloat, anyValues, seedOffset, maxFrames } of randomVariants) {
  test(`random block sequences at every delay, ${name}, equal the native library`, () => {
    const cases = randomCases(randomSource(seed + seedOffset), isFloat, anyValues);
    const effect = new Quenvale(new WebAssembly.Instance(compiled, {}), { maxFrames });
    const expected = runReference('render', encodeCases(cases));
    const actual = renderWithModule(effect, cases);
    const at = firstDifference(actual, expected);
    assert.equal(at, -1, `module and library differ from byte ${at} on (seed ${seed})`);
  });
}

test('the wrapper refuses blocks larger than it laid out, channels of unequal length, and a second layout in one instance', () => {
  const instance = new WebAssembly.Instance(compiled, {});
  const effect = new Quenvale(instance, { maxFrames: 64 });
  // [frames, channels, bits, elements the call touches]: 128 are laid out.
  for (const [frames, channels, bits, touched] of [[64, 2, 16, 128], [65, 2, 16, 130], [42, 2, 24, 126], [43, 2, 24, 129], [22, 6, 16, 132]]) {
    const call = () => effect.process(frames, channels, bits);
    if (touched <= 128) assert.doesNotThrow(call);
    else assert.throws(call, RangeError);
  }
  assert.throws(() => effect.renderChannels(new Float32Array(8), new Float32Array(7)), RangeError);
  assert.throws(() => new Quenvale(instance), /already belongs/);
  assert.throws(() => new Quenvale(new WebAssembly.Instance(compiled, {}), { maxFrames: 0 }), RangeError);
});
