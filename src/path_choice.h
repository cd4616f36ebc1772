// SPDX-License-Identifier: MIT
// The choice of render path: one pure function of the delay, the block length
// and the target's vector registers, and every tuning constant of the paths.
// Each constant names the benchmark rows (bench/figures.md, frames and delay)
// that justify it. The white-box and differential tests and the benchmark
// take their boundaries from these constants, so retuning one moves them too.
#pragma once

#include "cpu_dispatch.h"

#include <cstdint>

namespace quenvale::core {
namespace {

// ---- Tuning constants --------------------------------------------------------

// Frames of a wide run: two AVX2 vectors of one channel. Rows: delay 16, 90.
constexpr int32_t wide_run_frames = 16;

// Frames of a narrow run, the shortest delay that runs serve. Row: delay 8.
constexpr int32_t narrow_run_frames = 8;

// Delays below this take spans: there a run would depend on frames of its
// own. Rows: delay 1 and 7 against delay 8.
constexpr int32_t spans_below_delay = 8;

// Frames of one span: pass two's serial start is paid once per span, and
// the span's arrays stay in L1. Rows: delay 1 and 7.
constexpr int32_t span_frames = 64;

// Blocks shorter than this at the spans' delays take the frame-by-frame
// definition: a span's three passes, one after the other, cost about as
// much as the definition's first five frames, and from six frames on the
// definition's branches mispredict on noise. Rows: the short-block table,
// delay 1 to 7.
constexpr int32_t spans_from_frames = 6;

// Frames decided from the lines before a block's first span, where the
// lines do not wrap: a fixed count (one 16-lane vector) maps better than
// `delay` frames. At least every delay of the spans. Rows: delay 1 to 7 at
// 64 frames.
constexpr int32_t first_decided_frames = 8;

// Row capacities are whole multiples of this: a channel's 128-bit vector of
// samples. Rows: delay 9, 17 and 25, each the most spare lanes of its capacity.
constexpr int32_t row_capacity_step = 8;

// Between one and two wide runs, blocks shorter than this take wide runs
// instead of rows: on a short block the rows' start and the runs that end it
// cost more than the rows save. Rows: delay 17 and 25 at 64 and at 1024
// frames.
constexpr int32_t rows_from_frames = 512;

// Rows keep more values live than eight vector registers hold; with fewer,
// runs with the candidates step are faster. Rows: the Windows figures, 9 to 31.
constexpr int32_t rows_vector_registers = 16;

// The plain step in runs needs as many: from two wide runs on, no run
// depends on the one just before it, so the plain step's fewer operations win
// over the candidates step's shorter chain, but only where its values stay in
// registers. Rows: delay 90, and the Windows figures at delay 90.
constexpr int32_t plain_step_vector_registers = 16;

// Runs of narrow_run_frames need delay >= narrow_run_frames, so the spans
// must take every delay below it.
static_assert(spans_below_delay >= narrow_run_frames);
static_assert(narrow_run_frames < wide_run_frames);
static_assert(spans_from_frames <= span_frames);

// ---- The choice --------------------------------------------------------------

enum class render_path {
    frame_by_frame,              // delay < spans_below_delay, frames < spans_from_frames
    spans,                       // delay < spans_below_delay
    rows,                        // rows of `delay` frames in row_capacity(delay) lanes
    wide_runs,                   // runs of wide_run_frames, plain step
    wide_runs_candidates_step,   // runs of wide_run_frames, candidates step
    narrow_runs_candidates_step, // runs of narrow_run_frames, candidates step
};

// The lanes that hold a row of `delay` frames.
constexpr int32_t row_capacity(int32_t delay) {
    return (delay + row_capacity_step - 1) / row_capacity_step * row_capacity_step;
}

// Rows serve the delays between a narrow run and two wide runs, where a run
// of fixed length would load across two earlier runs' stores (a store-
// forwarding stall): from two wide runs on, a wide run reads only what the
// run two before it stored, long since in the cache. A delay equal to a run
// length takes runs, each of which is then a row without spare lanes.
constexpr bool takes_rows(int32_t delay, int32_t frames, int32_t vector_registers) {
    return vector_registers >= rows_vector_registers && delay > narrow_run_frames && delay < 2 * wide_run_frames &&
           delay != wide_run_frames && (delay < wide_run_frames || frames >= rows_from_frames);
}

// The path for a block of `frames` > 0 frames at `delay` (1 to 90) on a
// target with `vector_registers` vector registers. Buffers that overlap take
// the frame-by-frame definition instead, whatever this says.
constexpr render_path choose_path(int32_t delay, int32_t frames, int32_t vector_registers) {
    if (delay < spans_below_delay) return frames < spans_from_frames ? render_path::frame_by_frame : render_path::spans;
    if (takes_rows(delay, frames, vector_registers)) return render_path::rows;
    if (delay >= 2 * wide_run_frames && vector_registers >= plain_step_vector_registers) return render_path::wide_runs;
    if (delay >= wide_run_frames) return render_path::wide_runs_candidates_step;
    return render_path::narrow_runs_candidates_step;
}

} // namespace
} // namespace quenvale::core
