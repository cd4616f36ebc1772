// SPDX-License-Identifier: MIT
// The whole-file render for the waveforms and the download, off the page's
// thread: the module itself on whole blocks, as the command renders a file,
// without the audio graph. The material lives here, once: the page keeps
// only the latest output, and hands that back when it asks for a new one, so
// that a long file is held about twice in all, input and output.
//
// Messages in (each with a number, `ask`, that the answer repeats):
//   { module }                                 the compiled WebAssembly.Module
//   { material: { samples, channels } }        the file's 16-bit samples, interleaved (transferred)
//   { render: { parameters }, spare }          render the material; any render
//                                              under way stops at its next look.
//                                              spare: the page's old output, written over
//   { cancel: true }                           stop the render under way
//   { slice: { first, count } }                a copy of some frames of the material
// Messages out:
//   { ask, summary }                           the material's overview (summary.js)
//   { ask, progress }                          of a render, in 0..1
//   { ask, output, summary, seconds }          a finished render's stereo output (transferred)
//   { ask, cancelled: true }                   a render that was stopped
//   { ask, samples }                           a slice of the material
//   { ask, failed }                            a message saying what went wrong
import { Quenvale } from '../module/quenvale.js';
import { afterQueuedMessages } from './tasks.js';
import { summarise } from './summary.js';

const BLOCK_FRAMES = 1 << 16;
const FRAMES_BETWEEN_LOOKS = 1 << 20; // a few milliseconds of work between looks at the queue

let effect = null;
let material = null;
let spare = null;
let current = 0; // the render that counts; any other stops at its next look

async function render(ask, parameters) {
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
      postMessage({ ask, progress: (first + count) / frames });
      await afterQueuedMessages(); // a cancel or a newer render, if one came, is seen first
      if (ask !== current || samples !== material.samples) {
        spare = output;
        postMessage({ ask, cancelled: true });
        return;
      }
    }
  }
  const seconds = (performance.now() - started) / 1000;
  current = 0;
  spare = null; // the page holds this output now: one is enough
  postMessage({ ask, output, summary: summarise(output, 2), seconds }, [output.buffer]);
}

onmessage = ({ data }) => {
  const { ask } = data;
  try {
    if (data.module) effect = new Quenvale(new WebAssembly.Instance(data.module, {}), { maxFrames: BLOCK_FRAMES });
    if (data.material) {
      material = data.material;
      spare = null;
      current = 0;
      postMessage({ ask, summary: summarise(material.samples, material.channels) });
    }
    if (data.spare) spare = data.spare;
    if (data.cancel) current = 0;
    if (data.slice) {
      const { first, count } = data.slice;
      const { samples, channels } = material;
      const slice = samples.slice(first * channels, (first + count) * channels);
      postMessage({ ask, samples: slice }, [slice.buffer]);
    }
    if (data.render) {
      current = ask;
      render(ask, data.render.parameters).catch((error) => postMessage({ ask, failed: String(error.message || error) }));
    }
  } catch (error) {
    postMessage({ ask, failed: String(error.message || error) });
  }
};
