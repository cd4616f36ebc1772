// SPDX-License-Identifier: MIT
// Nanoseconds per frame of the WebAssembly module in Node beside the native
// SSE2-only build of the same tree, in one run, on the same 4096-frame block
// of full-scale white noise with noisy lines, at every delay (or those that
// --delays lists); the float path at delays 1, 8, 16 and 90; then the page in
// Chromium on a ten-minute file (page_bench.js), and with --long-files on
// hour-long ones (page_long_files.js). The ratios and times are printed and
// written to a Markdown file (default web/bench/figures.md, which
// bench/README.md links to), written whole or not at all.
//
//   node web/bench/web_bench.js [--delays 1,8,16,90] [--long-files] [OUTPUT.md]     (scripts/bench-web.sh builds first)
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';

import { LINE_LENGTH, Quenvale } from '../module/quenvale.js';
import { longFileRows } from './page_long_files.js';
import { pageTimings } from './page_bench.js';
import { ByteWriter, native, randomSource, repository, temporaryFolder, wasmPath } from '../tests/native.js';

const FRAMES = 4096;
const FLOAT_DELAYS = [1, 8, 16, 90];
const target = (delay) => (delay >= 8 ? 1.5 : 1.6); // module / native
const { values: options, positionals } = parseArgs({ options: { delays: { type: 'string' }, 'long-files': { type: 'boolean' } }, allowPositionals: true });
const longFiles = options['long-files'] === true;
const DELAYS = options.delays ? options.delays.split(',').map(Number) : Array.from({ length: 90 }, (_, i) => i + 1);
if (!DELAYS.every((delay) => Number.isInteger(delay) && delay >= 1 && delay <= 90)) {
  throw new RangeError(`--delays takes delays from 1 to 90, not ${options.delays}`);
}
const output = resolve(positionals[0] ?? join(repository, 'web/bench/figures.md'));

// The workload both sides time: typical parameters, lines at different positions.
const random = randomSource(12345);
const noise = (count) => Int16Array.from({ length: count }, () => random.int(-32768, 32767));
const workload = { params: [1, 3, 20, 64, 53], left: noise(LINE_LENGTH), right: noise(LINE_LENGTH), block: noise(2 * FRAMES) };
workload.left[0] = 17;
workload.right[0] = 2950;

function nativeTimings() {
  const file = join(temporaryFolder('quenvale-web-bench-'), 'workload.bin');
  const out = new ByteWriter();
  out.typed(Int16Array.from(workload.params));
  out.typed(workload.left);
  out.typed(workload.right);
  out.i32(FRAMES);
  out.typed(workload.block);
  writeFileSync(file, out.finish());
  const printed = execFileSync(native.timing, [native.baseline, file, ...DELAYS.map(String)], { encoding: 'utf8' });
  return new Map(printed.trim().split('\n').map((line) => line.split(' ').map(Number)));
}

// Every pass renders the block the pass before left, as a host rendering a
// stream does. Batches double until one takes a twentieth of a second; the
// fastest of five such batches counts, as the native side times.
let warmedUp = false;
function nsPerFrame(pass) {
  // Engines compile WebAssembly and JavaScript quickly first and optimise hot
  // code later: warm up for a second so that the optimised code is timed,
  // then a little before each row, for the caches and the branches.
  const warmUpMs = warmedUp ? 100 : 1000;
  warmedUp = true;
  for (const start = Date.now(); Date.now() - start < warmUpMs; ) pass();
  const batch = (passes) => {
    const start = process.hrtime.bigint();
    for (let i = 0; i < passes; ++i) pass();
    return Number(process.hrtime.bigint() - start) / 1e9;
  };
  let passes = 1;
  while (batch(passes) < 0.05) passes *= 2;
  let best = batch(passes);
  for (let repeat = 1; repeat < 5; ++repeat) best = Math.min(best, batch(passes));
  return (best * 1e9) / passes / FRAMES;
}

const compiled = new WebAssembly.Module(readFileSync(wasmPath));

async function moduleTimings(delay) {
  const effect = await Quenvale.create(compiled, { maxFrames: FRAMES });
  const prepare = () => {
    effect.setParameters([delay, ...workload.params.slice(1)]);
    effect.leftLine.set(workload.left);
    effect.rightLine.set(workload.right);
  };
  prepare();
  effect.block.set(workload.block);
  const module = nsPerFrame(() => effect.process(FRAMES));
  if (!FLOAT_DELAYS.includes(delay)) return { module };
  // The float path as the AudioWorklet takes it: conversion both ways included.
  prepare();
  const left = Float32Array.from({ length: FRAMES }, (_, i) => workload.block[2 * i] / 32768);
  const right = Float32Array.from({ length: FRAMES }, (_, i) => workload.block[2 * i + 1] / 32768);
  const floats = nsPerFrame(() => effect.renderChannels(left, right));
  return { module, floats };
}

const baseline = nativeTimings();
const rows = [];
for (const delay of DELAYS) {
  const { module, floats } = await moduleTimings(delay);
  const ratio = module / baseline.get(delay);
  rows.push({ delay, native: baseline.get(delay), module, floats, ratio, met: ratio <= target(delay) });
}

const pageRows = await pageTimings();
const longRows = longFiles ? await longFileRows() : [];

const cell = (text, width) => String(text).padStart(width);
const figureRow = (r) => r.bound === null
  ? `| ${r.what} | ${r.value.toFixed(3)} ${r.unit} | none | |`
  : `| ${r.what} | ${r.value.toFixed(3)} ${r.unit} | <= ${r.bound} ${r.unit} | ${r.value <= r.bound ? 'yes' : 'no'} |`;
const lines = [
  '# WebAssembly benchmark',
  '',
  `Written by \`bash scripts/bench-web.sh\` on ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC:`,
  `Node ${process.version} on ${cpus()[0]?.model ?? 'an unknown CPU'}, ${FRAMES}-frame blocks, ns per frame; native: ${native.baseline.split('/').pop()}`,
  '',
  `Rows met: ${rows.filter((r) => r.met).length} of ${rows.length}.`,
  '',
  '| delay | native ns | module ns | module / native | target | met | float path ns |',
  '|-------|-----------|-----------|-----------------|--------|-----|---------------|',
  ...rows.map((r) => '| ' + [
    cell(r.delay, 5), cell(r.native.toFixed(3), 9), cell(r.module.toFixed(3), 9), cell(`${r.ratio.toFixed(2)}x`, 15),
    cell(`<= ${target(r.delay)}x`, 6), cell(r.met ? 'yes' : 'no', 3), cell(r.floats?.toFixed(3) ?? '', 13),
  ].join(' | ') + ' |'),
  '',
  'The page in headless Chromium (scripts/web.sh serving it):',
  '',
  '| what | figure | bound | met |',
  '|------|--------|-------|-----|',
  ...pageRows.map(figureRow),
  ...(longFiles ? ['', 'Hour-long files (`bash scripts/bench-web.sh --long-files`):', '', '| what | figure | bound | met |', '|------|--------|-------|-----|', ...longRows.map(figureRow)] : []),
];
const text = lines.join('\n') + '\n';
process.stdout.write(text);
mkdirSync(dirname(output), { recursive: true });
const temporary = `${output}.${process.pid}`;
writeFileSync(temporary, text);
renameSync(temporary, output);
console.log(`written to ${output}`);
