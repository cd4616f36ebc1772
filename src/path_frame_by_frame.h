// SPDX-License-Identifier: MIT
// The definition, frame by frame: read both delayed samples, step both
// channels, write both lines, write both outputs. Every fast path must give
// exactly what this gives. It is also the path for hosts whose buffers
// overlap, where the fast paths' promise that they do not would be false.
#pragma once

#include "delay_lines.h"
#include "frame_arithmetic.h"

#include <cstddef>
#include <cstdint>

namespace quenvale::core {
namespace {

// Indexes at full pointer width: 2 x frames may not fit in 32 bits.
void frame_by_frame(const call_settings e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    for (std::ptrdiff_t i = 0; i < frames; ++i) {
        const int16_t a = samples[2 * i];
        const int16_t b = samples[2 * i + 1];
        const int16_t delayed_a = left.ring[left.read];
        const int16_t delayed_b = right.ring[right.read];
        left.read = advance(left.read, 1);
        right.read = advance(right.read, 1);
        const sample_result ra = step(e, a, delayed_a);
        const sample_result rb = step(e, b, delayed_b);
        left.ring[left.write] = ra.written;
        right.ring[right.write] = rb.written;
        left.write = advance(left.write, 1);
        right.write = advance(right.write, 1);
        samples[2 * i] = ra.out;
        samples[2 * i + 1] = rb.out;
    }
}

} // namespace
} // namespace quenvale::core
