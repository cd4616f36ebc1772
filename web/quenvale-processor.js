// SPDX-License-Identifier: MIT
// The effect live, in an AudioWorklet: every render quantum goes through the
// module as one block, so that the delay lines carry over from quantum to
// quantum exactly as in a native host. Stereo in, stereo out; a mono input is
// heard on both channels.
//
// processorOptions: { module: WebAssembly.Module, parameters: [5 values],
// bypass: boolean }. Messages on the port: { parameters: [5 values] } takes
// effect from the next quantum on; { bypass: boolean } fades between the
// effect and the dry input; { cleanup: true } empties the delay lines.
// The effect keeps running while bypassed, so that switching back finds its
// lines as they would be. process() allocates nothing.
import { Quenvale } from './quenvale.js';

const FADE_SECONDS = 0.01; // long enough to hide the switch, short enough to feel instant
const LARGEST_QUANTUM = 4096;

class QuenvaleProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, parameters, bypass = false } = options.processorOptions;
    this.effect = new Quenvale(new WebAssembly.Instance(module, {}), { maxFrames: LARGEST_QUANTUM });
    this.effect.setParameters(parameters);
    this.effect.cleanup();
    this.dryLeft = new Float32Array(LARGEST_QUANTUM);
    this.dryRight = new Float32Array(LARGEST_QUANTUM);
    this.fadeStep = 1 / Math.max(1, Math.round(FADE_SECONDS * sampleRate));
    this.wet = bypass ? 0 : 1; // share of the effect in the output
    this.wetTarget = this.wet;
    this.port.onmessage = ({ data }) => {
      if (data.parameters) this.effect.setParameters(data.parameters);
      if (data.bypass !== undefined) this.wetTarget = data.bypass ? 0 : 1;
      if (data.cleanup) this.effect.cleanup();
    };
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const left = outputs[0][0]; // indexed: destructuring would create an iterator
    const right = outputs[0][1];
    const frames = left.length;
    const dryLeft = this.dryLeft;
    const dryRight = this.dryRight;
    // An unconnected input is silence, which still runs through the lines.
    const inLeft = input.length > 0 ? input[0] : null;
    const inRight = input.length > 1 ? input[1] : inLeft;
    for (let i = 0; i < frames; ++i) {
      left[i] = dryLeft[i] = inLeft ? inLeft[i] : 0;
      right[i] = dryRight[i] = inRight ? inRight[i] : 0;
    }
    this.effect.renderChannels(left, right);

    if (this.wet === 1 && this.wetTarget === 1) return true;
    let wet = this.wet;
    const target = this.wetTarget;
    const step = target > wet ? this.fadeStep : -this.fadeStep;
    for (let i = 0; i < frames; ++i) {
      if (wet !== target) wet = step > 0 ? Math.min(target, wet + step) : Math.max(target, wet + step);
      left[i] = wet * left[i] + (1 - wet) * dryLeft[i];
      right[i] = wet * right[i] + (1 - wet) * dryRight[i];
    }
    this.wet = wet;
    return true;
  }
}

registerProcessor('quenvale', QuenvaleProcessor);
