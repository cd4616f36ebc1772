// SPDX-License-Identifier: MIT
// The WebAssembly target's access to the interleaved block: eight frames at a
// time as two whole 128-bit loads or stores, split into or joined from one
// vector per channel by i16x8.shuffle, for the runs, the rows and the spans.
// Written out because clang 14 turns the strided accesses samples[2 * i],
// samples[2 * i + 1] of a plain map into one load16_lane, store16_lane or
// extract_lane per sample.
//
// Each channel's eight samples pass through a small array that the compiler
// keeps in a register: the arithmetic stays the plain C++ of
// frame_arithmetic.h, vectorised as on every other target. Intrinsics only
// here, and only in the module's build (cpu_dispatch.h).
#pragma once

#include "frame_arithmetic.h"

#include <cstdint>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace quenvale::core {
namespace {

#if defined(__wasm_simd128__)
// Samples of one channel in one vector, which are as many frames; runs whose
// length is a multiple of it take the whole-vector access.
constexpr int32_t frames_per_vector = 8;

// Eight frames of the block as each channel's eight samples.
[[gnu::always_inline]] inline void split_frames(const int16_t *samples, int16_t *left, int16_t *right) {
    const v128_t first = wasm_v128_load(samples);
    const v128_t second = wasm_v128_load(samples + frames_per_vector);
    wasm_v128_store(left, wasm_i16x8_shuffle(first, second, 0, 2, 4, 6, 8, 10, 12, 14));
    wasm_v128_store(right, wasm_i16x8_shuffle(first, second, 1, 3, 5, 7, 9, 11, 13, 15));
}

// Each channel's eight samples back into eight frames of the block.
[[gnu::always_inline]] inline void join_frames(const int16_t *left, const int16_t *right, int16_t *samples) {
    const v128_t l = wasm_v128_load(left);
    const v128_t r = wasm_v128_load(right);
    wasm_v128_store(samples, wasm_i16x8_shuffle(l, r, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(samples + frames_per_vector, wasm_i16x8_shuffle(l, r, 4, 12, 5, 13, 6, 14, 7, 15));
}

// Frames frames (a multiple of frames_per_vector) from `in` to `out`, which
// may be `in`, a vector of frames at a time: the first `mapped` through Step,
// the rest given back their input.
template <int32_t Frames, step_fn Step>
[[gnu::always_inline]] inline void map_by_vectors(const call_settings e, const int16_t *in, int16_t *out,
                                                  int32_t mapped, const int16_t *__restrict left_read,
                                                  const int16_t *__restrict right_read, int16_t *__restrict left_write,
                                                  int16_t *__restrict right_write) {
    static_assert(Frames % frames_per_vector == 0);
    for (int32_t at = 0; at < Frames; at += frames_per_vector) {
        alignas(16) int16_t left[frames_per_vector], right[frames_per_vector];
        split_frames(in + 2 * at, left, right);
        for (int32_t i = 0; i < frames_per_vector; ++i) {
            const sample_result ra = Step(e, left[i], left_read[at + i]);
            const sample_result rb = Step(e, right[i], right_read[at + i]);
            const bool in_map = at + i < mapped;
            left_write[at + i] = ra.written;
            right_write[at + i] = rb.written;
            left[i] = in_map ? ra.out : left[i];
            right[i] = in_map ? rb.out : right[i];
        }
        join_frames(left, right, out + 2 * at);
    }
}

// One run, as map_run() in path_runs.h states it.
template <int32_t Frames, step_fn Step>
[[gnu::always_inline]] inline void map_run_by_vectors(const call_settings e, int16_t *samples, const int16_t *left_read,
                                                      const int16_t *right_read, int16_t *left_write,
                                                      int16_t *right_write) {
    map_by_vectors<Frames, Step>(e, samples, samples, Frames, left_read, right_read, left_write, right_write);
}

// Count samples, a whole number of vectors: where the count is known, clang
// makes a plain copy loop a memory.copy, which V8 runs as a call.
template <int32_t Count>
[[gnu::always_inline]] inline void copy_vectors(const int16_t *from, int16_t *to) {
    static_assert(Count % frames_per_vector == 0);
    for (int32_t i = 0; i < Count; i += frames_per_vector) wasm_v128_store(to + i, wasm_v128_load(from + i));
}

// One row of `delay` <= Capacity frames, as map_row() in path_rows.h states
// it, a vector of frames at a time: the lanes past the row get their input.
template <int32_t Capacity>
[[gnu::always_inline]] inline void map_row_by_vectors(const call_settings e, int32_t delay, const int16_t *in,
                                                      int16_t *__restrict samples, const int16_t *left_read,
                                                      const int16_t *right_read, int16_t *__restrict left_write,
                                                      int16_t *__restrict right_write) {
    alignas(16) int16_t left_delayed[Capacity], right_delayed[Capacity];
    copy_vectors<Capacity>(left_read, left_delayed);
    copy_vectors<Capacity>(right_read, right_delayed);
    map_by_vectors<Capacity, step_from_candidates>(e, in, samples, delay, left_delayed, right_delayed, left_write,
                                                   right_write);
}
#endif

} // namespace
} // namespace quenvale::core
