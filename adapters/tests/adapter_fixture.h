// SPDX-License-Identifier: MIT
// What the adapter suites share: the core's own render as the yardstick, the
// adapters' float buffers and their exact way back to 16 bits, and running an
// adapter on guarded buffers.
#pragma once

#include "adapter_driver.h"
#include "parameter_table.h"
#include "parameter_values.h"
#include "quenvale.h"

#include <array>
#include <cstdint>
#include <vector>

using quenvale::parameter_values;

// The library's render of `samples` through fresh lines.
std::vector<int16_t> core_render(const parameter_values &params, const std::vector<int16_t> &samples);

void set_controls(adapter_driver &adapter, const parameter_values &params);

struct stereo_floats {
    std::vector<float> left;
    std::vector<float> right;
};

// Interleaved 16-bit samples as the adapters take them: x / 32768.
stereo_floats to_floats(const std::vector<int16_t> &samples);
// The adapters' output back to 16 bits; a value that is not exactly a
// 16-bit sample / 32768 fails the test.
std::vector<int16_t> to_interleaved(const stereo_floats &floats);

// Runs `input` through the adapter in calls of the given sizes, from guarded
// input buffers into separate guarded output buffers.
stereo_floats run_in_calls(adapter_driver &adapter, const stereo_floats &input, const std::vector<uint32_t> &calls);
stereo_floats run_once(adapter_driver &adapter, const stereo_floats &input);

// Runs `input` through the adapter as a host's period loop does: call k on
// the guarded buffers of period k % `periods`, each period's input copied in
// before its call and its output taken after it. The output buffers start
// as NaN and keep what the period before wrote, as a host's do. In place,
// each period's output ports are its input buffers.
enum class buffer_layout { separate, in_place };
stereo_floats run_in_periods(adapter_driver &adapter, const stereo_floats &input, const std::vector<uint32_t> &calls,
                             std::size_t periods, buffer_layout layout);
