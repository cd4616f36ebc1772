// SPDX-License-Identifier: MIT
// Types of quenvale.js, the npm package's entry for browsers and Node.

/** Parameters per call: delay, threshold gain, replacement level, feedback, offset. */
export const PARAMETER_COUNT: 5;
/** Elements of a delay line: the read position, then the 3000-slot ring. */
export const LINE_LENGTH: 3001;

/** The WebAssembly module inside the package (a file: URL in Node). */
export const moduleUrl: URL;
/** The AudioWorklet processor inside the package, for audioWorklet.addModule(); it registers 'quenvale'. */
export const processorUrl: URL;

/** A float sample to 16 bits as the plug-ins convert: round(x * 32768), halves away from zero, clamped, NaN as 0. */
export function toSample(x: number): number;
/** A 16-bit sample to float, exactly: sample / 32768. */
export function toFloat(sample: number): number;

/** What the module can be compiled from: bytes, a URL, a Response, or a module already compiled. */
export type ModuleSource = BufferSource | URL | string | Response | WebAssembly.Module;

/** Compiles the module, by default the one inside the package (moduleUrl). */
export function compileModule(source?: ModuleSource): Promise<WebAssembly.Module>;

export interface QuenvaleOptions {
  /** The largest block, in stereo frames, that one render call takes at once (default 4096). */
  maxFrames?: number;
}

/** One effect with its own instance of the module, its parameters and both delay lines. */
export class Quenvale {
  /** An effect on a fresh instance of the module, by default the one inside the package. */
  static create(source?: ModuleSource, options?: QuenvaleOptions): Promise<Quenvale>;
  /** Synchronous, from an instance that no other Quenvale owns (as an AudioWorklet builds one). */
  constructor(instance: WebAssembly.Instance, options?: QuenvaleOptions);

  readonly maxFrames: number;
  /** The five parameters as the module reads them, in the module's memory. */
  readonly params: Int16Array;
  readonly leftLine: Int16Array;
  readonly rightLine: Int16Array;
  /** The block that process() renders in place: 2 * maxFrames interleaved samples. */
  readonly block: Int16Array;
  /** The parameters' ranges, as plugin_minmax reports them. */
  readonly minimum: Int16Array;
  readonly maximum: Int16Array;
  mute: boolean;
  force: boolean;

  /** Writes all five parameters; they take effect from the next block on. */
  setParameters(values: ArrayLike<number>): void;
  /** Empties both delay lines. */
  cleanup(): void;
  /** Renders `block` in place: `frames` frames of `channels` channels of `bits` bits. */
  process(frames: number, channels?: number, bits?: number): void;
  /** Renders interleaved 16-bit stereo in place. */
  render(samples: Int16Array): void;
  /** Renders two float channels in place, through 16 bits as the plug-ins convert. */
  renderChannels(left: Float32Array, right: Float32Array): void;
}
