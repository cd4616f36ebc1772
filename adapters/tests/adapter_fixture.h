// SPDX-License-Identifier: MIT
// What the adapter suites share: the core's own render as the yardstick, the
// adapters' float buffers and their exact way back to 16 bits, and running an
// adapter on guarded buffers.
#pragma once

#include "adapter_driver.h"
#include "quenvale.h"

#include <array>
#include <cstdint>
#include <vector>

using ParamValues = std::array<int16_t, PLUGIN_PARAM_COUNT>;

// The parameter table's defaults.
ParamValues default_params();

// The core library's render of `samples` through fresh lines.
std::vector<int16_t> core_render(const ParamValues &params, const std::vector<int16_t> &samples);

void set_controls(AdapterInstance &adapter, const ParamValues &params);

struct StereoFloats {
    std::vector<float> left;
    std::vector<float> right;
};

// Interleaved 16-bit samples as the adapters take them: x / 32768.
StereoFloats to_floats(const std::vector<int16_t> &samples);
// The adapters' output back to 16 bits; a value that is not exactly a
// 16-bit sample / 32768 fails the test.
std::vector<int16_t> to_interleaved(const StereoFloats &floats);

// Runs `input` through the adapter in calls of the given sizes, from guarded
// input buffers into separate guarded output buffers.
StereoFloats run_in_calls(AdapterInstance &adapter, const StereoFloats &input, const std::vector<uint32_t> &calls);
StereoFloats run_once(AdapterInstance &adapter, const StereoFloats &input);
