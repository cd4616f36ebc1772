// SPDX-License-Identifier: MIT
// The five parameters as a host holds them, and their ranges as
// plugin_minmax reports them.
#pragma once

#include "quenvale.h"

#include <array>
#include <cstdint>

namespace quenvale {

using parameter_values = std::array<int16_t, PLUGIN_PARAM_COUNT>;

struct parameter_ranges {
    parameter_values minimum;
    parameter_values maximum;
};

} // namespace quenvale
