// SPDX-License-Identifier: MIT
// A project's script that renders with the installed package in Node, the
// module found beside the package's entry:
//   node render.js IN.raw OUT.raw DELAY,THRESHOLD_GAIN,REPLACEMENT_LEVEL,FEEDBACK,OFFSET
// IN.raw and OUT.raw: interleaved 16-bit stereo, little-endian.
import { readFileSync, writeFileSync } from 'node:fs';

import { Quenvale } from 'quenvale';

const [input, output, parameters] = process.argv.slice(2);
const bytes = readFileSync(input);
const samples = new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
const effect = await Quenvale.create();
effect.setParameters(parameters.split(',').map(Number));
effect.render(samples);
writeFileSync(output, samples);
