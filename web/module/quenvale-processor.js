// SPDX-License-Identifier: MIT
// The effect live, in an AudioWorklet: the material's 16-bit samples, played
// in a loop, go through the module one render quantum at a time, so that the
// delay lines carry over from quantum to quantum exactly as in a native host.
// The samples reach the module as they are, and only its output becomes
// floats; a mono material is heard on both channels.
//
// processorOptions: { module: WebAssembly.Module, parameters: [5 values],
// bypass: boolean, channels: 1 or 2, frames, start }. Messages on the port:
// { material: Int16Array, at } is a slice of what plays, starting at frame
// `at` (the last slice is answered with { ready: true }, and play starts
// from frame `start`, 0 unless given); { seek: frame } plays on from that
// frame; { parameters: [5 values] } takes effect from
// the next quantum on; { bypass: boolean } fades between the effect and the
// dry material; { cleanup: true } empties the delay lines. Until the material
// has come the output is silence.
//
// With processorOptions.live the node has one input instead, taken to 16
// bits as the hosts take floats (toSample) and rendered quantum by quantum;
// { record: true } empties the delay lines and from then on sends what went
// in and what came out, as { recorded: { input, output } } of interleaved
// 16-bit stereo, RECORD_FRAMES at a time; { record: false } sends the rest
// and stops. The effect keeps running while bypassed,
// so that switching back finds its lines as they would be. process()
// allocates nothing but a recording's messages.
import { Quenvale, toFloat, toSample } from './quenvale.js';

const FADE_SECONDS = 0.01; // long enough to hide the switch, short enough to feel instant
const LARGEST_QUANTUM = 4096;
const RECORD_FRAMES = 16384; // a message every third of a second or so

class QuenvaleProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, parameters, bypass = false, channels = 2, frames = 0, start = 0, live = false } = options.processorOptions;
    this.effect = new Quenvale(new WebAssembly.Instance(module, {}), { maxFrames: LARGEST_QUANTUM });
    this.effect.setParameters(parameters);
    this.effect.cleanup();
    this.channels = channels;
    this.material = new Int16Array(frames * channels); // here, once, before anything plays
    this.received = 0;
    this.playing = live;
    this.live = live;
    this.recording = null; // { input, output, frames } while recording
    this.dry = new Int16Array(2 * LARGEST_QUANTUM); // a quantum's input, for the recording
    this.position = start; // the next frame of the material
    this.fadeStep = 1 / Math.max(1, Math.round(FADE_SECONDS * sampleRate));
    this.wet = bypass ? 0 : 1; // share of the effect in the output
    this.wetTarget = this.wet;
    this.port.onmessage = ({ data }) => {
      if (data.material) {
        this.material.set(data.material, data.at * this.channels);
        this.received += data.material.length;
        this.playing = this.received === this.material.length;
        if (this.playing) this.port.postMessage({ ready: true });
      }
      if (data.parameters) this.effect.setParameters(data.parameters);
      if (data.bypass !== undefined) this.wetTarget = data.bypass ? 0 : 1;
      if (data.cleanup) this.effect.cleanup();
      if (data.seek !== undefined) this.position = data.seek;
      if (data.record === true) {
        this.effect.cleanup();
        this.recording = { input: new Int16Array(2 * RECORD_FRAMES), output: new Int16Array(2 * RECORD_FRAMES), frames: 0 };
      }
      if (data.record === false && this.recording) {
        this.sendRecorded();
        this.recording = null;
        this.port.postMessage({ recordingStopped: true });
      }
    };
  }

  sendRecorded() {
    const { input, output, frames } = this.recording;
    this.port.postMessage({ recorded: { input: input.slice(0, 2 * frames), output: output.slice(0, 2 * frames) } });
    this.recording.frames = 0;
  }

  // A quantum of the input, as 16-bit stereo, into the block; silence
  // before the input is connected.
  takeInput(input, block, frames) {
    const left = input[0];
    const right = input[1] ?? left;
    for (let i = 0; i < frames; ++i) {
      block[2 * i] = left ? toSample(left[i]) : 0;
      block[2 * i + 1] = right ? toSample(right[i]) : 0;
    }
  }

  // What went in and what came out of the quantum, kept for the recording.
  record(from, block, frames) {
    const recording = this.recording;
    for (let i = 0; i < frames; ++i) {
      if (recording.frames === RECORD_FRAMES) this.sendRecorded();
      const at = 2 * recording.frames++;
      recording.input[at] = from[2 * i];
      recording.input[at + 1] = from[2 * i + 1];
      recording.output[at] = block[2 * i];
      recording.output[at + 1] = block[2 * i + 1];
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0]; // indexed: destructuring would create an iterator
    const right = outputs[0][1];
    const frames = left.length;
    const material = this.material;
    if (!this.playing) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    const block = this.effect.block;
    const stride = this.channels;
    const length = material.length / stride;
    let position = this.position;
    if (this.live) {
      this.takeInput(inputs[0], block, frames);
    } else {
      for (let i = 0; i < frames; ++i) {
        const at = position * stride;
        block[2 * i] = material[at];
        block[2 * i + 1] = material[at + stride - 1];
        position = position + 1 === length ? 0 : position + 1;
      }
    }
    if (this.recording) this.dry.set(block.subarray(0, 2 * frames));
    // The dry material, for a fade, before the block is rendered over.
    const fading = this.wet !== 1 || this.wetTarget !== 1;
    if (fading) {
      for (let i = 0; i < frames; ++i) {
        left[i] = toFloat(block[2 * i]);
        right[i] = toFloat(block[2 * i + 1]);
      }
    }
    this.position = position;
    this.effect.process(frames);
    if (this.recording) this.record(this.dry, block, frames);
    if (!fading) {
      for (let i = 0; i < frames; ++i) {
        left[i] = toFloat(block[2 * i]);
        right[i] = toFloat(block[2 * i + 1]);
      }
      return true;
    }
    let wet = this.wet;
    const target = this.wetTarget;
    const step = target > wet ? this.fadeStep : -this.fadeStep;
    for (let i = 0; i < frames; ++i) {
      if (wet !== target) wet = step > 0 ? Math.min(target, wet + step) : Math.max(target, wet + step);
      left[i] = wet * toFloat(block[2 * i]) + (1 - wet) * left[i];
      right[i] = wet * toFloat(block[2 * i + 1]) + (1 - wet) * right[i];
    }
    this.wet = wet;
    return true;
  }
}

registerProcessor('quenvale', QuenvaleProcessor);
