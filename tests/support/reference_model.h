// SPDX-License-Identifier: MIT
// The effect written out frame by frame in the plainest terms, independently
// of the library's render: the yardstick that the tests and the fuzzer hold
// every result against, and the plain loop that the benchmark times the
// render against.
#pragma once

#include "quenvale.h"

#include <cstdint>

namespace reference {

// Same contract as plugin_render, including the clamping of delay and of the
// stored read positions.
void render(const plugin_record &record, int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits);

} // namespace reference
