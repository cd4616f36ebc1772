// SPDX-License-Identifier: MIT
// The plug-ins' float buffers and the core's own render of the same 16-bit
// samples, the yardstick: what every plug-in suite needs, whatever the format.
#pragma once

#include "parameter_values.h"

#include <cstdint>
#include <vector>

using quenvale::parameter_values;

// The library's render of `samples` through fresh lines.
std::vector<int16_t> core_render(const parameter_values &params, const std::vector<int16_t> &samples);

struct stereo_floats {
    std::vector<float> left;
    std::vector<float> right;
};

// Interleaved 16-bit samples as the plug-ins take them: x / 32768.
stereo_floats to_floats(const std::vector<int16_t> &samples);
// The plug-ins' output back to 16 bits; a value that is not exactly a
// 16-bit sample / 32768 fails the test.
std::vector<int16_t> to_interleaved(const stereo_floats &floats);
