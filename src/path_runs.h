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

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

// One run of Frames frames, contiguous in both rings. Inlined into the loop
// over runs, so the parameters are broadcast into vector registers once per
// block rather than once per run.
template <int32_t Frames, step_fn Step>
[[gnu::always_inline]] inline void map_run(const effect e, int16_t *__restrict samples,
                                           const int16_t *__restrict left_read, const int16_t *__restrict right_read,
                                           int16_t *__restrict left_write, int16_t *__restrict right_write) {
    for (int32_t i = 0; i < Frames; ++i) {
        const sample_result ra = Step(e, samples[2 * i], left_read[i]);
        const sample_result rb = Step(e, samples[2 * i + 1], right_read[i]);
        left_write[i] = ra.written;
        right_write[i] = rb.written;
        samples[2 * i] = ra.out;
        samples[2 * i + 1] = rb.out;
    }
}

// A staged run: `frames` <= Frames frames that cross a ring's end or end the
// block go through local copies padded to a whole run; the padding frames are
// computed and dropped.
template <int32_t Frames, step_fn Step>
void map_staged_run(const effect e, int16_t *samples, int32_t frames, const open_line &left, const open_line &right) {
    int16_t block[2 * Frames], left_read[Frames], right_read[Frames];
    zero<2 * Frames>(block);
    zero<Frames>(left_read);
    zero<Frames>(right_read);
    int16_t left_write[Frames], right_write[Frames];
    copy(samples, 2 * frames, block);
    gather(left.ring, left.read, frames, left_read);
    gather(right.ring, right.read, frames, right_read);
    map_run<Frames, Step>(e, block, left_read, right_read, left_write, right_write);
    copy(block, 2 * frames, samples);
    scatter(left_write, 1, frames, left.ring, left.write);
    scatter(right_write, 1, frames, right.ring, right.write);
}

// Needs delay >= Frames.
template <int32_t Frames, step_fn Step>
void render_runs(const effect e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    for (;;) {
        // Whole runs up to the first ring end, then one staged run across it.
        const int32_t unbroken =
            std::min({frames, room(left.read), room(left.write), room(right.read), room(right.write)});
        const int32_t runs = unbroken / Frames;
        for (int32_t run = 0; run < runs; ++run) {
            const int32_t at = run * Frames;
            map_run<Frames, Step>(e, samples + 2 * at, left.ring + left.read + at, right.ring + right.read + at,
                                  left.ring + left.write + at, right.ring + right.write + at);
        }
        advance_lines(left, right, runs * Frames);
        samples += 2 * runs * Frames;
        frames -= runs * Frames;
        if (frames == 0) return;
        const int32_t n = std::min(Frames, frames);
        map_staged_run<Frames, Step>(e, samples, n, left, right);
        advance_lines(left, right, n);
        samples += 2 * n;
        frames -= n;
    }
}

} // namespace
} // namespace quenvale::core
