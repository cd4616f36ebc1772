// SPDX-License-Identifier: MIT
#include "in_place_pass.h"

// Adds in int and narrows each sum, so 32767 + 1 stores -32768.
void add_in_place(int16_t *samples, std::size_t count, int16_t value) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(samples[i] + value);
}
