// SPDX-License-Identifier: MIT
// The five parameters' ranges, as plugin_minmax reports them. The render
// itself needs only the delay's, which places the write position in the ring.
#pragma once

#include "quenvale.h"

#include <cstdint>

namespace quenvale::core {
namespace {

constexpr int16_t param_min[PLUGIN_PARAM_COUNT] = {1, 0, 0, 0, 0};
constexpr int16_t param_max[PLUGIN_PARAM_COUNT] = {90, 100, 100, 127, 100};

} // namespace
} // namespace quenvale::core
