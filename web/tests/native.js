// SPDX-License-Identifier: MIT
// What the web tests and the benchmark take from the two builds: the module
// from the wasm preset, and from the native Release tree (the release preset's,
// or QUENVALE_NATIVE_PRESET's) the programs and libraries that
// web/CMakeLists.txt lists in native.json. QUENVALE_BUILD_DIR and
// QUENVALE_WASM_BUILD_DIR point elsewhere.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repository = fileURLToPath(new URL('../..', import.meta.url));
const nativeBuild = resolve(repository, process.env.QUENVALE_BUILD_DIR ?? join('build', process.env.QUENVALE_NATIVE_PRESET ?? 'release'));
const wasmBuild = resolve(repository, process.env.QUENVALE_WASM_BUILD_DIR ?? 'build/wasm');

export const native = JSON.parse(readFileSync(join(nativeBuild, 'web', 'native.json'), 'utf8'));
export const wasmPath = join(wasmBuild, 'quenvale.wasm');

// A private folder, removed when the process ends.
export function temporaryFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// Deterministic xorshift32, so that a failing case can be run again.
export function randomSource(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state;
  };
  return {
    // An integer in lo..hi, both included.
    int: (lo, hi) => lo + (next() % (hi - lo + 1)),
    unit: () => next() / 4294967296,
  };
}

// Runs the native reference program: `command` with an input file of `bytes`
// (or none) and returns its output file's bytes.
export function runReference(command, bytes) {
  const folder = temporaryFolder('quenvale-reference-');
  const input = join(folder, 'in.bin');
  const output = join(folder, 'out.bin');
  const args = [native.library, command];
  if (bytes) {
    writeFileSync(input, bytes);
    args.push(input);
  }
  args.push(output);
  execFileSync(native.reference, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  const result = readFileSync(output);
  rmSync(folder, { recursive: true, force: true });
  return new Uint8Array(result.buffer.slice(result.byteOffset, result.byteOffset + result.byteLength));
}

// Appends little-endian values to a growing byte list.
export class ByteWriter {
  constructor() {
    this.parts = [];
  }
  bytes(values) {
    this.parts.push(Uint8Array.from(values));
  }
  typed(array) {
    this.parts.push(new Uint8Array(array.buffer.slice(array.byteOffset, array.byteOffset + array.byteLength)));
  }
  u32(value) {
    this.typed(new Uint32Array([value]));
  }
  i32(value) {
    this.typed(new Int32Array([value]));
  }
  finish() {
    return Buffer.concat(this.parts);
  }
}
