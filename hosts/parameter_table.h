// SPDX-License-Identifier: MIT
// What Quenvale's own hosts (the command-line tool, the LADSPA and LV2
// adapters) say about the five parameters, and the values they start from.
// Ranges are deliberately absent: hosts read them from plugin_minmax.
#pragma once

#include "parameter_values.h"
#include "quenvale.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenvale {

struct parameter_info {
    const char *symbol;    // identifier as in code and port symbols: "threshold_gain"
    const char *label;     // name shown to people: "Threshold gain"
    const char *meaning;   // one line on what a step of the value does
    int16_t default_value; // audible effect, no DC shift
};

inline constexpr std::array<parameter_info, PLUGIN_PARAM_COUNT> parameter_table = {{
    {"delay", "Delay", "frames between writing a sample into the line and reading it back", 20},
    {"threshold_gain", "Threshold gain", "multiplier of the delayed sample that forms the threshold", 2},
    {"replacement_level", "Replacement level", "value a sample inside its threshold becomes, in steps of 512", 8},
    {"feedback", "Feedback", "share of the processed sample fed back into the line, in 1/128", 32},
    {"offset", "Offset", "output offset: value x 300 - 15000, so 50 adds nothing", 50},
}};

static_assert(parameter_table[PLUGIN_PARAM_OFFSET].default_value == 50, "defaults must not shift DC");

// Every parameter at its default, in the library's order.
constexpr parameter_values default_parameters() {
    parameter_values values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = parameter_table[i].default_value;
    return values;
}

} // namespace quenvale
