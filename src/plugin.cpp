// SPDX-License-Identifier: MIT
// The core's one source unit, with the entry points.
// The render's parts live in the headers beside this file, one job each;
// README.md beside them has the render's words and the map of the paths.

#include "quenvale.h"

#include "cpu_dispatch.h"
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "path_choice.h"
#include "path_chunks_avx512.h"
#include "path_frame_by_frame.h"
#include "path_rows.h"
#include "path_runs.h"
#include "path_windows.h"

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

// One block on one target: the AVX-512 target takes its chunks at every
// delay, the others the path that choose_path() gives.
template <vector_target Target>
inline void process_on(const plugin_record &record, int16_t *samples, int32_t frames) {
    const effect e = read_parameters(record.params);
    open_line left = open(record.left_line, e.delay);
    open_line right = open(record.right_line, e.delay);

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
            case render_path::windows: render_windows_for_delay(e, samples, frames, left, right); break;
            case render_path::rows: render_rows_for_delay(e, samples, frames, left, right); break;
            case render_path::long_runs: render_runs<long_run_frames, step>(e, samples, frames, left, right); break;
            case render_path::long_runs_short_path_step:
                render_runs<long_run_frames, step_short_path>(e, samples, frames, left, right);
                break;
            case render_path::short_runs_short_path_step:
                render_runs<short_run_frames, step_short_path>(e, samples, frames, left, right);
                break;
            }
        }
    }

    close(record.left_line, left);
    close(record.right_line, right);
}

// SSE2 and AVX2 (cloned), or the one target of a build without dispatch.
QUENVALE_VECTOR_PATH void process(const plugin_record &record, int16_t *samples, int32_t frames) {
    process_on<QUENVALE_DISPATCHES ? vector_target::baseline : built_target>(record, samples, frames);
}

#if QUENVALE_DISPATCHES
QUENVALE_ENTRY_CLONED void process_on_this_cpu(const plugin_record &record, int16_t *samples, int32_t frames) {
    process(record, samples, frames);
}
QUENVALE_ENTRY_AVX512 void process_on_this_cpu(const plugin_record &record, int16_t *samples, int32_t frames) {
    process_on<vector_target::avx512>(record, samples, frames);
}
#else
void process_on_this_cpu(const plugin_record &record, int16_t *samples, int32_t frames) {
    process(record, samples, frames);
}
#endif

// The entry point's call: GCC 12 cannot call a versioned function from a
// function with C linkage, so this one sits between them.
void render_processed(const plugin_record &record, int16_t *samples, int32_t frames) {
    process_on_this_cpu(record, samples, frames);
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

QUENVALE_API void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames, int32_t /*aux*/,
                                              uint8_t channels, uint8_t bits) {
    const bool stereo16 = bits == 16 && channels == 2;
    if (record->force != 0 || (stereo16 && record->mute == 0))
        core::render_processed(*record, samples, frames);
    else
        core::silence(samples, frames, channels, bits);
}

} // extern "C"
