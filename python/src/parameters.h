// SPDX-License-Identifier: MIT
// The five parameters as Python sees them: names and defaults from the hosts'
// table, presets from the preset table, ranges from plugin_minmax.
#pragma once

#include "effect_library.h"

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace quenvale::python {

// What plugin_minmax reports for the linked core.
const parameter_ranges &core_ranges();

// The hosts' defaults, in parameter order.
parameter_values default_values();

// The index of the parameter called `name`; ValueError naming the parameters
// when there is none.
int parameter_index(std::string_view name);

// `value` (a Python integer) for parameter `index`: TypeError when it is no
// integer, ValueError naming the parameter, the value and the range when it
// lies outside the range.
int16_t checked_value(int index, pybind11::handle value);

// The defaults with the entries of `mapping` (names to values) checked and
// put in.
parameter_values parameters_from_mapping(pybind11::handle mapping);

// The values of the preset called `name`; TypeError when `name` is no str,
// ValueError naming the presets when there is none.
parameter_values preset_values(pybind11::handle name);

// "delay, threshold_gain, ...", for messages.
std::string parameter_names();

// {name: value} of `values`, in parameter order.
pybind11::dict parameter_dict(const parameter_values &values);

// quenvale.presets(), and quenvale.parameters() as records of `info_type`
// (a named tuple: name, minimum, maximum, default, description).
pybind11::dict preset_dict();
pybind11::list parameter_list(pybind11::handle info_type);

} // namespace quenvale::python
