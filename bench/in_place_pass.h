// SPDX-License-Identifier: MIT
// The least any render must do to a block: one in-place pass over it.
#pragma once

#include <cstddef>
#include <cstdint>

// Adds `value` to each of `count` samples, wrapping in 16 bits.
void add_in_place(int16_t *samples, std::size_t count, int16_t value);
