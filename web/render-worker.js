// SPDX-License-Identifier: MIT
// The whole-file render for the waveforms and the download, off the page's
// thread: the module itself on whole blocks, as the command renders a file,
// without the audio graph.
//
// Messages in:
//   { module }                          the compiled WebAssembly.Module
//   { material: { samples, channels } } the file's 16-bit samples, interleaved
//   { render: { id, parameters } }      render the material; a newer render
//                                       or { cancel: id } ends an older one
//   { spare: Int16Array }               an output the page no longer needs,
//                                       written over by the next render
// Messages out:
//   { summary: { id, bins } }                    the material's overview
//   { progress: { id, done } }                   done in 0..1
//   { rendered: { id, output, bins, seconds } }  stereo output (transferred)
import { Quenvale } from './quenvale.js';
import { nextTask } from './tasks.js';
import { summarise } from './summary.js';

const BLOCK_FRAMES = 1 << 16;
const FRAMES_BETWEEN_LOOKS = 1 << 20; // about 2 ms of work between looks at the queue

let effect = null;
let material = null;
let spare = null;
let current = 0; // the render that counts; any other stops at its next look

async function render({ id, parameters }) {
  const { samples, channels } = material;
  const frames = samples.length / channels;
  const output = spare?.length === 2 * frames ? spare : new Int16Array(2 * frames);
  spare = null;
  const started = performance.now();
  effect.setParameters(parameters);
  effect.cleanup();
  const block = effect.block;
  for (let first = 0; first < frames; first += BLOCK_FRAMES) {
    const count = Math.min(BLOCK_FRAMES, frames - first);
    if (channels === 2) block.set(samples.subarray(2 * first, 2 * (first + count)));
    else for (let i = 0; i < count; ++i) block[2 * i] = block[2 * i + 1] = samples[first + i];
    effect.process(count);
    output.set(block.subarray(0, 2 * count), 2 * first);
    if ((first + count) % FRAMES_BETWEEN_LOOKS === 0 && first + count < frames) {
      postMessage({ progress: { id, done: (first + count) / frames } });
      await nextTask();
      if (id !== current || samples !== material.samples) {
        spare = output;
        return;
      }
    }
  }
  const seconds = (performance.now() - started) / 1000;
  postMessage({ rendered: { id, output, bins: summarise(output, 2), seconds } }, [output.buffer]);
}

onmessage = ({ data }) => {
  if (data.module) effect = new Quenvale(new WebAssembly.Instance(data.module, {}), { maxFrames: BLOCK_FRAMES });
  if (data.material) {
    material = data.material;
    spare = null;
    postMessage({ summary: { id: data.material.id, bins: summarise(material.samples, material.channels) } });
  }
  if (data.spare) spare = data.spare;
  if (data.cancel !== undefined && data.cancel === current) current = 0;
  if (data.render) {
    current = data.render.id;
    render(data.render).catch((error) => postMessage({ failed: { id: data.render.id, message: String(error.message || error) } }));
  }
};
