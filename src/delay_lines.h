// SPDX-License-Identifier: MIT
// The delay lines: each channel's line is a stored read position (element 0)
// and a ring of PLUGIN_RING_SIZE slots. A block reads both lines' stored read
// positions, derives the write position `delay` slots after the read position,
// moves both by one slot per frame, and stores the read position back.
// Also the element-wise copy and stores the paths move their samples with.
#pragma once

#include "quenvale.h"

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

constexpr int32_t ring_size = PLUGIN_RING_SIZE;

// A channel's delay line opened for one block: the ring and both positions.
struct open_line {
    int16_t *ring;
    int32_t read;
    int32_t write;
};

// Moves a position on by 0 to ring_size slots, across the ring's end.
constexpr int32_t advance(int32_t position, int32_t slots) {
    position += slots;
    return position >= ring_size ? position - ring_size : position;
}

// A line opened for a block: the stored read position, and the write position
// derived from it. Both are clamped into the ring so that broken host values
// cannot move a write outside it.
open_line read_positions(int16_t *line, int32_t delay) {
    const int32_t read = std::clamp<int32_t>(line[0], 0, ring_size - 1);
    return {line + 1, read, advance(read, delay)};
}

// What a block leaves in the line besides its ring: where the next one reads.
void store_read_position(int16_t *line, const open_line &opened) { line[0] = static_cast<int16_t>(opened.read); }

// Both lines move together, one slot per frame.
void advance_lines(open_line &left, open_line &right, int32_t frames) {
    left.read = advance(left.read, frames);
    left.write = advance(left.write, frames);
    right.read = advance(right.read, frames);
    right.write = advance(right.write, frames);
}

// Slots left before a position reaches the ring's end.
constexpr int32_t room(int32_t position) { return ring_size - position; }

// True when `frames` slots from `position` lie before the ring's end.
constexpr bool contiguous(int32_t position, int32_t frames) { return position + frames <= ring_size; }

// Element-wise copy and fill; never a library call, nor a string instruction
// (rep movs), which takes longer to start than these short buffers take to
// fill. The build keeps the compiler from turning them into memcpy/memset.
void copy(const int16_t *from, int32_t count, int16_t *to) {
    for (int32_t i = 0; i < count; ++i) to[i] = from[i];
}

template <int32_t Count>
void zero(int16_t *to) {
    for (int32_t i = 0; i < Count; ++i) to[i] = 0;
}

// Stores `frames` samples, `stride` apart in `from`, into a ring from
// `position` on: up to the ring's end, then from its start, each part a map.
void scatter(const int16_t *from, int32_t stride, int32_t frames, int16_t *ring, int32_t position) {
    const int32_t before_end = std::min(frames, room(position));
    for (int32_t i = 0; i < before_end; ++i) ring[position + i] = from[stride * i];
    for (int32_t i = before_end; i < frames; ++i) ring[i - before_end] = from[stride * i];
}

} // namespace
} // namespace quenvale::core
