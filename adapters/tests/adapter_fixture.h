// SPDX-License-Identifier: MIT
// What the adapter suites share: the core's render and the float buffers
// (float_samples.h), and running an adapter on guarded buffers.
#pragma once

#include "adapter_driver.h"
#include "float_samples.h"
#include "parameter_table.h"
#include "parameter_values.h"
#include "quenvale.h"

#include <array>
#include <cstdint>
#include <vector>

using quenvale::parameter_values;

void set_controls(adapter_driver &adapter, const parameter_values &params);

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
