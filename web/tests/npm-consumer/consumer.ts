// SPDX-License-Identifier: MIT
// A TypeScript project's use of the installed package, which tsc --noEmit
// checks against the package's types: every export used, and misuses that
// the types must refuse.
import { compileModule, LINE_LENGTH, moduleUrl, PARAMETER_COUNT, processorUrl, Quenvale, toFloat, toSample } from 'quenvale';

const effect: Quenvale = await Quenvale.create();
const fromModule: Quenvale = await Quenvale.create(await compileModule(moduleUrl), { maxFrames: 128 });
const fromInstance = new Quenvale(new WebAssembly.Instance(await compileModule(), {}), { maxFrames: 256 });
effect.setParameters([20, 2, 8, 32, 50]);
effect.mute = false;
effect.force = true;
effect.cleanup();
effect.process(64, 2, 16);
effect.render(new Int16Array(2 * 64));
effect.renderChannels(new Float32Array(64), new Float32Array(64));
const lines: Int16Array[] = [effect.leftLine, effect.rightLine, fromModule.block, fromInstance.params];
const ranges: number = effect.minimum[0] + effect.maximum[PARAMETER_COUNT - 1] + LINE_LENGTH + fromInstance.maxFrames;
const converted: number = toSample(0.5) + toFloat(16384);
const worklet: string = processorUrl.href;

// @ts-expect-error: the parameters are numbers
effect.setParameters('20,2,8,32,50');
// @ts-expect-error: a block of 16-bit samples, not floats
effect.render(new Float32Array(8));
// @ts-expect-error: the block's views are not to be replaced
effect.block = new Int16Array(8);
// @ts-expect-error: maxFrames is a number
await Quenvale.create(moduleUrl, { maxFrames: '4096' });

export { converted, lines, ranges, worklet };
