// SPDX-License-Identifier: MIT
// Rows: the block taken `delay` frames at a time, each row a map over a fixed
// number of lanes, Capacity >= delay, of which the lanes past the row are
// computed and dropped.
//
// Why rows: a row of `delay` frames reads exactly the slots that the row
// before it wrote, at the same address and width, so every load is served by
// store-to-load forwarding. Runs of a fixed length would load across the
// stores of two earlier runs, and such a load stalls until both stores reach
// the cache (a store-forwarding stall).
//
// Invariant: the lanes past the row read slots that this row writes, so a
// row copies its delayed samples out of the rings before it stores anything.
// In the ring the next row overwrites the spare lanes' writes, so a row is
// taken only where the block goes on for Capacity frames; in the block the
// spare lanes are given back their input.
#pragma once

#include "cpu_dispatch.h"
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "frames_wasm128.h"
#include "path_choice.h"
#include "path_runs.h"

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

// One row of `delay` <= Capacity frames from the block's input `in`.
template <int32_t Capacity>
[[gnu::always_inline]] inline void
map_row(const call_settings e, int32_t delay, const int16_t *in, int16_t *__restrict samples, const int16_t *left_read,
        const int16_t *right_read, int16_t *__restrict left_write, int16_t *__restrict right_write) {
#if defined(__wasm_simd128__)
    map_row_by_vectors<Capacity>(e, delay, in, samples, left_read, right_read, left_write, right_write);
#else
    int16_t left_delayed[Capacity], right_delayed[Capacity];
    copy(left_read, Capacity, left_delayed);
    copy(right_read, Capacity, right_delayed);
    for (int32_t i = 0; i < Capacity; ++i) {
        const sample_result ra = step_from_candidates(e, in[2 * i], left_delayed[i]);
        const sample_result rb = step_from_candidates(e, in[2 * i + 1], right_delayed[i]);
        const bool in_row = i < delay;
        left_write[i] = ra.written;
        right_write[i] = rb.written;
        samples[2 * i] = in_row ? ra.out : in[2 * i];
        samples[2 * i + 1] = in_row ? rb.out : in[2 * i + 1];
    }
#endif
}

// The rows' copies of the block: whole vectors on WebAssembly (frames_wasm128.h).
template <int32_t Count>
[[gnu::always_inline]] inline void copy_row_lanes(const int16_t *from, int16_t *to) {
#if defined(__wasm_simd128__)
    copy_vectors<Count>(from, to);
#else
    copy(from, Count, to);
#endif
}

// True when a whole row fits in the block and in both rings without wrapping.
template <int32_t Capacity>
bool row_fits(int32_t frames, const open_line &left, const open_line &right) {
    return frames >= Capacity && contiguous(left.read, Capacity) && contiguous(left.write, Capacity) &&
           contiguous(right.read, Capacity) && contiguous(right.write, Capacity);
}

// Needs delay <= Capacity.
template <int32_t Capacity>
[[gnu::noinline]] QUENVALE_VECTOR_PATH void render_rows(const call_settings e, int16_t *samples, int32_t frames,
                                                        open_line &left, open_line &right) {
    // The longest run every delay of this capacity serves.
    constexpr int32_t tail_run_frames = Capacity > wide_run_frames ? wide_run_frames : narrow_run_frames;
    static_assert(tail_run_frames <= Capacity - row_capacity_step + 1);
    const int32_t delay = e.delay;
    int16_t in[2 * Capacity], next[2 * Capacity];
    while (frames > 0) {
        if (row_fits<Capacity>(frames, left, right)) {
            copy_row_lanes<2 * Capacity>(samples, in);
            for (bool more = true; more;) {
                // The next row's input is loaded before this row's stores
                // overlap part of it: loaded after, it would stall on them
                // (a store-forwarding stall).
                more = frames - delay >= Capacity;
                if (more) copy_row_lanes<2 * Capacity>(samples + 2 * delay, next);
                map_row<Capacity>(e, delay, in, samples, left.ring + left.read, right.ring + right.read,
                                  left.ring + left.write, right.ring + right.write);
                advance_lines(left, right, delay);
                samples += 2 * delay;
                frames -= delay;
                more = more && row_fits<Capacity>(frames, left, right);
                if (more) copy_row_lanes<2 * Capacity>(next, in);
            }
        }
        if (frames == 0) return;
        // The block's end or a ring's end lies within a row: up to it, runs
        // and pieces; then rows again.
        const int32_t n = unbroken_frames(frames, left, right);
        map_unbroken<tail_run_frames, step_from_candidates>(e, samples, n, left, right);
        advance_lines(left, right, n);
        samples += 2 * n;
        frames -= n;
    }
}

// One instance per capacity, each with its row in registers.
void render_rows_for_delay(const call_settings e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    static_assert(row_capacity(2 * wide_run_frames - 1) == 4 * row_capacity_step,
                  "one instance per capacity that takes_rows() can ask for");
    switch (row_capacity(e.delay)) {
    case 2 * row_capacity_step: return render_rows<2 * row_capacity_step>(e, samples, frames, left, right);
    case 3 * row_capacity_step: return render_rows<3 * row_capacity_step>(e, samples, frames, left, right);
    default: return render_rows<4 * row_capacity_step>(e, samples, frames, left, right);
    }
}

} // namespace
} // namespace quenvale::core
