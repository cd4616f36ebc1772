// SPDX-License-Identifier: MIT
// Runs: the block taken `Frames` frames at a time, each run a plain map that
// the compiler turns into vector code.
//
// Invariant: delay >= Frames. Frame i reads the slot written by frame
// i - delay, which lies before the run began, so no frame of a run depends on
// another frame of the same run, and the run's read slots and write slots are
// disjoint; that is what the __restrict of map_run() promises, for this run
// only (the next run may read what this one wrote).
#pragma once

#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "frames_wasm128.h"

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

// One run of Frames frames, contiguous in both rings. Inlined into the loop
// over runs, so the parameters are broadcast into vector registers once per
// block rather than once per run.
template <int32_t Frames, step_fn Step>
[[gnu::always_inline]] inline void map_run(const call_settings e, int16_t *__restrict samples,
                                           const int16_t *__restrict left_read, const int16_t *__restrict right_read,
                                           int16_t *__restrict left_write, int16_t *__restrict right_write) {
#if defined(__wasm_simd128__)
    if constexpr (Frames % frames_per_vector == 0) {
        map_run_by_vectors<Frames, Step>(e, samples, left_read, right_read, left_write, right_write);
        return;
    }
#endif
    // Kept a loop: a piece unrolled into its statements is left scalar, and
    // takes several times as long.
#pragma GCC unroll 1
    for (int32_t i = 0; i < Frames; ++i) {
        const sample_result ra = Step(e, samples[2 * i], left_read[i]);
        const sample_result rb = Step(e, samples[2 * i + 1], right_read[i]);
        left_write[i] = ra.written;
        right_write[i] = rb.written;
        samples[2 * i] = ra.out;
        samples[2 * i + 1] = rb.out;
    }
}

// The pieces of a stretch shorter than 2 x Largest frames: one map of each
// length Largest, Largest / 2, ..., 1 whose bit is set in `frames`, so that a
// tail or the part of a run before a ring's end costs what its frames cost,
// not a whole run.
template <int32_t Largest, step_fn Step>
[[gnu::always_inline]] inline void map_pieces(const call_settings e, int16_t *samples, int32_t frames,
                                              const int16_t *left_read, const int16_t *right_read, int16_t *left_write,
                                              int16_t *right_write) {
    if constexpr (Largest > 0) {
        if ((frames & Largest) != 0) {
            map_run<Largest, Step>(e, samples, left_read, right_read, left_write, right_write);
            samples += 2 * Largest;
            left_read += Largest;
            right_read += Largest;
            left_write += Largest;
            right_write += Largest;
        }
        map_pieces<Largest / 2, Step>(e, samples, frames, left_read, right_read, left_write, right_write);
    }
}

// `frames` frames that lie before each ring's end: whole runs, then pieces.
template <int32_t Frames, step_fn Step>
[[gnu::always_inline]] inline void map_unbroken(const call_settings e, int16_t *samples, int32_t frames,
                                                const open_line &left, const open_line &right) {
    const int32_t runs = frames / Frames;
    for (int32_t run = 0; run < runs; ++run) {
        const int32_t at = run * Frames;
        map_run<Frames, Step>(e, samples + 2 * at, left.ring + left.read + at, right.ring + right.read + at,
                              left.ring + left.write + at, right.ring + right.write + at);
    }
    const int32_t at = runs * Frames;
    map_pieces<Frames / 2, Step>(e, samples + 2 * at, frames - at, left.ring + left.read + at,
                                 right.ring + right.read + at, left.ring + left.write + at,
                                 right.ring + right.write + at);
}

// Frames up to the block's end or the first ring's end, whichever comes
// first: `frames` if no ring ends before.
constexpr int32_t unbroken_frames(int32_t frames, const open_line &left, const open_line &right) {
    return std::min({frames, room(left.read), room(left.write), room(right.read), room(right.write)});
}

// Needs delay >= Frames.
template <int32_t Frames, step_fn Step>
void render_runs(const call_settings e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    // A run that would cross a ring's end is split there.
    while (frames > 0) {
        const int32_t n = unbroken_frames(frames, left, right);
        map_unbroken<Frames, Step>(e, samples, n, left, right);
        advance_lines(left, right, n);
        samples += 2 * n;
        frames -= n;
    }
}

} // namespace
} // namespace quenvale::core
