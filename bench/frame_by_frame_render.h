// SPDX-License-Identifier: MIT
// The yardstick the render is measured against: the plain frame-by-frame
// render the library shipped before its vector paths, copied here unchanged
// and compiled with -O3, and the least any render must do to a block.
#pragma once

#include "quenvale.h"

#include <cstddef>
#include <cstdint>

// The processing path of plugin_render, one frame after the other.
void frame_by_frame_render(const plugin_record &record, int16_t *samples, int32_t frames);

// One in-place pass over `count` samples: each gets `value` added.
void add_in_place(int16_t *samples, std::size_t count, int16_t value);
