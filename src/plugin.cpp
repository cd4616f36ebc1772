// SPDX-License-Identifier: MIT
// The core's one source unit, with the entry points.
// The render's parts live in the headers beside this file, one job each;
// README.md beside them has the render's words and the map of the paths.

#include "quenvale.h"

#include "cpu_dispatch.h"
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "frames_wasm128.h"
#include "parameter_ranges.h"
#include "path_choice.h"
#include "path_chunks_avx512.h"
#include "path_frame_by_frame.h"
#include "path_rows.h"
#include "path_runs.h"
#include "path_spans.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quenvale::core {
namespace {

bool disjoint(const int16_t *a, std::size_t a_size, const int16_t *b, std::size_t b_size) {
    const auto a_begin = reinterpret_cast<std::uintptr_t>(a), b_begin = reinterpret_cast<std::uintptr_t>(b);
    return a_begin + a_size * sizeof *a <= b_begin || b_begin + b_size * sizeof *b <= a_begin;
}

// The fast paths promise the compiler that the lines and the block do not
// overlap; a host that shares one buffer between them gets the definition.
bool buffers_overlap(const plugin_record &record, const int16_t *samples, int32_t frames) {
    const std::size_t block = 2 * static_cast<std::size_t>(frames);
    return !disjoint(record.left_line, PLUGIN_LINE_LENGTH, record.right_line, PLUGIN_LINE_LENGTH) ||
           !disjoint(samples, block, record.left_line, PLUGIN_LINE_LENGTH) ||
           !disjoint(samples, block, record.right_line, PLUGIN_LINE_LENGTH);
}

void silence(int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits) {
    // 64-bit so that no block size can overflow the element count.
    const int64_t elements = int64_t{bits} * frames * channels / 16;
    if (elements > 0) std::fill_n(samples, elements, int16_t{0});
}

// The path runner: one block on one target. The AVX-512 target takes its
// chunks at every delay, the others the path that choose_path() gives.
template <vector_target Target>
inline void run_path(const plugin_record &record, int16_t *samples, int32_t frames) {
    const call_settings e = read_parameters(record.params);
    open_line left = read_positions(record.left_line, e.delay);
    open_line right = read_positions(record.right_line, e.delay);

    if (frames > 0) {
        if (buffers_overlap(record, samples, frames)) {
            frame_by_frame(e, samples, frames, left, right);
        } else if constexpr (Target == vector_target::avx512) {
#if QUENVALE_HAS_AVX512_PATH
            render_chunks_for_delay(e, samples, frames, left, right);
#endif
        } else {
            switch (choose_path(e.delay, frames, target_vector_registers)) {
            case render_path::frame_by_frame: frame_by_frame(e, samples, frames, left, right); break;
            case render_path::spans: render_spans_for_delay(e, samples, frames, left, right); break;
            case render_path::rows: render_rows_for_delay(e, samples, frames, left, right); break;
            case render_path::wide_runs: render_runs<wide_run_frames, step>(e, samples, frames, left, right); break;
            case render_path::wide_runs_candidates_step:
                render_runs<wide_run_frames, step_from_candidates>(e, samples, frames, left, right);
                break;
            case render_path::narrow_runs_candidates_step:
                render_runs<narrow_run_frames, step_from_candidates>(e, samples, frames, left, right);
                break;
            }
        }
    }

    store_read_position(record.left_line, left);
    store_read_position(record.right_line, right);
}

// The per-target clone: SSE2 and AVX2 (cloned), or the one target of a
// build without dispatch.
QUENVALE_VECTOR_PATH void render_cloned(const plugin_record &record, int16_t *samples, int32_t frames) {
    run_path<QUENVALE_DISPATCHES ? vector_target::baseline : built_target>(record, samples, frames);
}

// The dispatched entry: one version per CPU, picked at load (cpu_dispatch.h).
#if QUENVALE_DISPATCHES
QUENVALE_ENTRY_CLONED void render_dispatched(const plugin_record &record, int16_t *samples, int32_t frames) {
    render_cloned(record, samples, frames);
}
QUENVALE_ENTRY_AVX512 void render_dispatched(const plugin_record &record, int16_t *samples, int32_t frames) {
    run_path<vector_target::avx512>(record, samples, frames);
}
#else
void render_dispatched(const plugin_record &record, int16_t *samples, int32_t frames) {
    render_cloned(record, samples, frames);
}
#endif

// The C bridge: GCC 12 cannot call a versioned function from a function with
// C linkage, so this one sits between plugin_render and render_dispatched.
void bridge_to_dispatched(const plugin_record &record, int16_t *samples, int32_t frames) {
    render_dispatched(record, samples, frames);
}
} // namespace
} // namespace quenvale::core

namespace core = quenvale::core;

extern "C" {

QUENVALE_API int32_t QUENVALE_CALL plugin_init(void * /*first*/, void * /*second*/) { return 0; }

QUENVALE_API void QUENVALE_CALL plugin_minmax(int16_t *mins, int16_t *maxs) {
    // Not std::copy_n, which is a call to memmove where the build does not
    // optimise: the library calls no other.
    core::copy(core::param_min, PLUGIN_PARAM_COUNT, mins);
    core::copy(core::param_max, PLUGIN_PARAM_COUNT, maxs);
}

QUENVALE_API int32_t QUENVALE_CALL plugin_cleanup(void * /*first*/, plugin_record *record) {
    std::fill_n(record->left_line, PLUGIN_LINE_LENGTH, int16_t{0});
    std::fill_n(record->right_line, PLUGIN_LINE_LENGTH, int16_t{0});
    return 0;
}

// The gate: a stereo 16-bit block that is not muted, or any block when
// forced, is processed; every other block is silenced.
QUENVALE_API void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames, int32_t /*aux*/,
                                              uint8_t channels, uint8_t bits) {
    const bool stereo16 = bits == 16 && channels == 2;
    if (record->force != 0 || (stereo16 && record->mute == 0))
        core::bridge_to_dispatched(*record, samples, frames);
    else
        core::silence(samples, frames, channels, bits);
}

} // extern "C"
