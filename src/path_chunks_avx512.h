// SPDX-License-Identifier: MIT
// Target: AVX-512 (F, BW, VL) on x86-64 only. The chunks path, which renders
// every delay on that target; the other targets never include its code.
//
// A chunk is 32 frames, 64 lanes (lane j is sample j of the interleaved
// block), held in two 512-bit registers. Every lane's delayed sample is the
// line input of the lane 2D earlier (D the delay), or for the block's first D
// frames the slot its line holds; so a block needs the rings only for those
// D frames (the seed) and to store what it writes. What a chunk reads of
// earlier lanes it takes from registers (the chunks before it), shifted by D
// frames with vpermt2d, never from the rings: no load waits for a store.
//
// Delays below 32, and 33 to 47 (resolves_candidates()): a chunk's
// decisions depend on lanes of the same chunk (below 32, 2D < 64 lanes) or,
// through a shift, of the chunk just before, so a loop that waited for each
// decision would be bound by that chain. Both candidates of every lane are
// computed (kept = line_input(x, x) = x * A low + x * B high, with
// feedback = 128q + r, A = q + 1 + [r >= 64], B = low16(512r);
// replaced = x + share(R)), the thresholds on both
// candidates of the lane 2D earlier, and from them the masks K ("inside if
// the earlier lane was kept") and F = K ^ ("inside if it was replaced"), as
// one 64-bit word per chunk. The decisions d[j] = K[j] ^ (d[j - 2D] & F[j])
// (see path_spans.h) are then resolved in general registers: below 32 by a
// log-step scan with stride 2D (K ^= (K << s) & P; P &= P << s, ones shifted
// into P), which leaves d as if the chunk before had decided nothing, and
// P[j] the product of F along lane j's chain; the last 2D decisions of the
// chunk before are then replicated along the word (one multiply) and folded
// in where P is set. From 33 on no scan is needed: the decisions of the two
// chunks before, shifted by 2D lanes, are folded in directly. Only that fold
// is serial from chunk to chunk.
//
// Delay 32 and from 48 on: a chunk is a plain map, its delayed samples taken
// from a history of the last three chunks' line inputs in registers. From 48
// on its decisions depend only on chunks two before or earlier, long since
// done, or (up to 63) in part on the chunk just before; at 32 a chunk reads
// exactly the chunk before, unshifted. Where a decision waits for one of the
// chunk before, the chain (multiply, inside test, blend) is short: the
// inside test is done in vector registers, not in masks.
//
// The loop keeps the rings' write positions in locals and renders whole
// chunks that end before both rings' ends without masks or checks. The
// block's last chunk loads and stores under masks; a chunk whose stores
// cross a ring's end stores twice under masks, the second time rotated to
// the ring's start. Nothing is staged.
#pragma once

#include "cpu_dispatch.h"

#if QUENVALE_HAS_AVX512_PATH

#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "parameter_ranges.h"

#if defined(QUENVALE_AVX512_INTRINSICS)
#include QUENVALE_AVX512_INTRINSICS
#else
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace quenvale::core {
namespace {

constexpr int32_t chunk_frames = 32;
constexpr int32_t chunk_lanes = 2 * chunk_frames;
// Frames of line inputs held in registers: as many as the longest delay reads back.
constexpr int32_t chunk_history_frames = 3 * chunk_frames;
constexpr int32_t chunks_max_delay = param_max[PLUGIN_PARAM_DELAY];
static_assert(chunk_history_frames >= chunks_max_delay);

// Lanes 0 to 31 (frames 0 to 15) and 32 to 63 (frames 16 to 31) of a chunk.
struct chunk {
    __m512i low, high;
};

// Index vectors, as read-only data.
struct chunk_indexes {
    alignas(64) int16_t interleave_low[32], interleave_high[32], left[32], right[32], lanes[32];
    alignas(64) int32_t dwords[16];
};

constexpr chunk_indexes make_chunk_indexes() {
    chunk_indexes c{};
    for (int16_t i = 0; i < 16; ++i) {
        c.interleave_low[2 * i] = i;
        c.interleave_low[2 * i + 1] = static_cast<int16_t>(32 + i);
        c.interleave_high[2 * i] = static_cast<int16_t>(16 + i);
        c.interleave_high[2 * i + 1] = static_cast<int16_t>(48 + i);
        c.dwords[i] = i;
    }
    for (int16_t i = 0; i < 32; ++i) {
        c.left[i] = static_cast<int16_t>(2 * i);
        c.right[i] = static_cast<int16_t>(2 * i + 1);
        c.lanes[i] = i;
    }
    return c;
}

constexpr chunk_indexes indexes = make_chunk_indexes();

QUENVALE_AVX512_FUNCTION inline __m512i load_indexes(const int16_t *from) { return _mm512_loadu_si512(from); }

// The first `lanes` of 32 (0 to 32).
constexpr __mmask32 first_lanes(int32_t lanes) { return static_cast<__mmask32>((uint64_t{1} << lanes) - 1); }

// Dwords [Shift, Shift + 16) of low:high, 0 <= Shift <= 16.
template <int32_t Shift>
QUENVALE_AVX512_FUNCTION inline __m512i dwords_from(__m512i low, __m512i high) {
    if constexpr (Shift == 0) {
        return low;
    } else if constexpr (Shift == 16) {
        return high;
    } else {
        const __m512i at = _mm512_add_epi32(_mm512_loadu_si512(indexes.dwords), _mm512_set1_epi32(Shift));
        return _mm512_permutex2var_epi32(low, at, high);
    }
}

// Frames [Start, Start + 32) of the chunks from[0], from[1], ... laid end to end.
template <int32_t Start, std::size_t Count>
QUENVALE_AVX512_FUNCTION inline chunk frames_at(const chunk (&from)[Count]) {
    constexpr int32_t k = Start / chunk_frames, m = Start % chunk_frames;
    if constexpr (m == 0) {
        return from[k];
    } else {
        static_assert(k + 1 < static_cast<int32_t>(Count));
        const chunk &a = from[k], &b = from[k + 1];
        // m frames = m dwords into a's 32.
        if constexpr (m <= 16) {
            return {dwords_from<m>(a.low, a.high), dwords_from<m>(a.high, b.low)};
        } else {
            return {dwords_from<m - 16>(a.high, b.low), dwords_from<m - 16>(b.low, b.high)};
        }
    }
}

// Up to 32 slots of a ring from `position` on, across its end; zero beyond `count`.
QUENVALE_AVX512_FUNCTION inline __m512i load_slots(const int16_t *ring, int32_t position, int32_t count) {
    if (contiguous(position, count)) return _mm512_maskz_loadu_epi16(first_lanes(count), ring + position);
    const int32_t before_end = room(position);
    const __m512i first = _mm512_maskz_loadu_epi16(first_lanes(before_end), ring + position);
    const __m512i wrapped = _mm512_maskz_loadu_epi16(first_lanes(count - before_end), ring);
    // Lane i of the result takes lane i - before_end of the wrapped part.
    const __m512i back =
        _mm512_sub_epi16(load_indexes(indexes.lanes), _mm512_set1_epi16(static_cast<int16_t>(before_end)));
    return _mm512_mask_blend_epi16(static_cast<__mmask32>(~first_lanes(before_end)), first,
                                   _mm512_permutexvar_epi16(back, wrapped));
}

// Stores the first `count` (1 to 32) lanes of `slots` into a ring from `position` on.
QUENVALE_AVX512_FUNCTION inline void store_slots(__m512i slots, int32_t count, int16_t *ring, int32_t position) {
    if (contiguous(position, count)) {
        if (count == chunk_frames)
            _mm512_storeu_si512(ring + position, slots);
        else
            _mm512_mask_storeu_epi16(ring + position, first_lanes(count), slots);
        return;
    }
    const int32_t before_end = room(position);
    _mm512_mask_storeu_epi16(ring + position, first_lanes(before_end), slots);
    const __m512i ahead =
        _mm512_add_epi16(load_indexes(indexes.lanes), _mm512_set1_epi16(static_cast<int16_t>(before_end)));
    _mm512_mask_storeu_epi16(ring, first_lanes(count - before_end), _mm512_permutexvar_epi16(ahead, slots));
}

QUENVALE_AVX512_FUNCTION inline chunk interleave(__m512i left, __m512i right) {
    return {_mm512_permutex2var_epi16(left, load_indexes(indexes.interleave_low), right),
            _mm512_permutex2var_epi16(left, load_indexes(indexes.interleave_high), right)};
}

// Where a block's loop stores its line inputs: the rings and their write
// positions, held in locals. The stores go through vector types, which may
// alias anything, so positions read through the open lines would be reloaded
// after every store.
struct chunk_rings {
    int16_t *left, *right;
    int32_t left_write, right_write;
};

// `count` (1 to 32) frames of line inputs into both rings. A whole chunk
// that ends before both rings' ends (`Clear`) is stored as it is.
template <bool Clear>
QUENVALE_AVX512_FUNCTION inline void store_lines(const chunk &written, int32_t count, const chunk_rings &rings) {
    const __m512i left = _mm512_permutex2var_epi16(written.low, load_indexes(indexes.left), written.high);
    const __m512i right = _mm512_permutex2var_epi16(written.low, load_indexes(indexes.right), written.high);
    if constexpr (Clear) {
        _mm512_storeu_si512(rings.left + rings.left_write, left);
        _mm512_storeu_si512(rings.right + rings.right_write, right);
    } else {
        store_slots(left, count, rings.left, rings.left_write);
        store_slots(right, count, rings.right, rings.right_write);
    }
}

// The delayed samples of frames [first, first + count) of the block, from
// the lines (first + count <= delay), interleaved; zero past `count`.
QUENVALE_AVX512_FUNCTION inline chunk load_seed(const open_line &left, const open_line &right, int32_t first,
                                                int32_t count) {
    if (count <= 0) return {_mm512_setzero_si512(), _mm512_setzero_si512()};
    return interleave(load_slots(left.ring, advance(left.read, first), count),
                      load_slots(right.ring, advance(right.read, first), count));
}

// A block's chunk: all 64 lanes, or the first 2 x frames under masks.
QUENVALE_AVX512_FUNCTION inline chunk load_block(const int16_t *samples, int32_t frames) {
    if (frames == chunk_frames) return {_mm512_loadu_si512(samples), _mm512_loadu_si512(samples + 32)};
    return {_mm512_maskz_loadu_epi16(first_lanes(std::min(2 * frames, 32)), samples),
            _mm512_maskz_loadu_epi16(first_lanes(std::max(2 * frames - 32, 0)), samples + 32)};
}

QUENVALE_AVX512_FUNCTION inline void store_block(const chunk &out, int32_t frames, int16_t *samples) {
    if (frames == chunk_frames) {
        _mm512_storeu_si512(samples, out.low);
        _mm512_storeu_si512(samples + 32, out.high);
    } else {
        _mm512_mask_storeu_epi16(samples, first_lanes(std::min(2 * frames, 32)), out.low);
        _mm512_mask_storeu_epi16(samples + 32, first_lanes(std::max(2 * frames - 32, 0)), out.high);
    }
}

// The parameters of a block, broadcast.
struct chunk_effect {
    __m512i kept_low_factor, kept_high_factor, replaced_share, gain, replacement, offset;
};

QUENVALE_AVX512_FUNCTION inline chunk_effect broadcast(const call_settings e) {
    // feedback = 128q + r, 0 <= r < 128: x + (feedback x >> 7) is
    // x (1 + q) + (r x >> 7), and (r x >> 7) is the high half of x times
    // 512r, which wraps to 512(r - 128) from r = 64 on: x less.
    const auto q = static_cast<int16_t>(e.feedback >> 7);
    const auto r = static_cast<int16_t>(e.feedback & 127);
    return {_mm512_set1_epi16(low16(q + 1 + (r >= 64 ? 1 : 0))),
            _mm512_set1_epi16(low16(512 * r)),
            _mm512_set1_epi16(feedback_share(e, e.replacement)),
            _mm512_set1_epi16(e.threshold_gain),
            _mm512_set1_epi16(e.replacement),
            _mm512_set1_epi16(e.offset)};
}

QUENVALE_AVX512_FUNCTION inline __m512i kept_input(const chunk_effect &c, __m512i x) {
    return _mm512_add_epi16(_mm512_mullo_epi16(x, c.kept_low_factor), _mm512_mulhi_epi16(x, c.kept_high_factor));
}

// inside(x, t) of path_spans.h's arithmetic: min(t, 0) < x < max(t, 0),
// as min(t, 0) + 1 <= x <= max(t, 0) - 1 (neither bound can wrap), the second
// compare under the first's mask, so that the mask stays in a mask register.
QUENVALE_AVX512_FUNCTION inline __mmask32 inside_lanes(__m512i x, __m512i threshold) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi16(1);
    const __m512i above = _mm512_add_epi16(_mm512_min_epi16(threshold, zero), one);
    const __m512i below = _mm512_sub_epi16(_mm512_max_epi16(threshold, zero), one);
    return _mm512_mask_cmple_epi16_mask(_mm512_cmpge_epi16_mask(x, above), x, below);
}

// One mask bit per lane of the chunk.
struct chunk_mask {
    __mmask32 low, high;
};

QUENVALE_AVX512_FUNCTION inline chunk_mask inside_chunk(const chunk_effect &c, const chunk &x, const chunk &delayed) {
    return {inside_lanes(x.low, _mm512_mullo_epi16(c.gain, delayed.low)),
            inside_lanes(x.high, _mm512_mullo_epi16(c.gain, delayed.high))};
}

// inside(x, t) as a vector, all ones in the lanes inside: x < max(t, 0) and
// min(t, 0) < x when both differences are negative, and a saturating
// subtraction keeps a difference's sign. No mask register: on the plain map's
// chain from one chunk's line inputs to the next these take a cycle each,
// where the compares into masks take three.
QUENVALE_AVX512_FUNCTION inline __m512i inside_vector(__m512i x, __m512i threshold) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i below_high = _mm512_subs_epi16(x, _mm512_max_epi16(threshold, zero));
    const __m512i above_low = _mm512_subs_epi16(_mm512_min_epi16(threshold, zero), x);
    return _mm512_srai_epi16(_mm512_and_si512(below_high, above_low), 15);
}

// Lane by lane, `then` where `when` is set, else `otherwise`: `when` a mask,
// or a vector whose lanes are all ones or all zeros.
QUENVALE_AVX512_FUNCTION inline __m512i blend_lanes(__mmask32 when, __m512i then, __m512i otherwise) {
    return _mm512_mask_blend_epi16(when, otherwise, then);
}

QUENVALE_AVX512_FUNCTION inline __m512i blend_lanes(__m512i when, __m512i then, __m512i otherwise) {
    return _mm512_ternarylogic_epi64(when, then, otherwise, 0xca);
}

// The chunk's mask bits as one word, lane 0 lowest, and back.
constexpr uint64_t chunk_word(chunk_mask m) { return uint64_t{m.low} | uint64_t{m.high} << 32; }
constexpr chunk_mask chunk_lanes_of(uint64_t word) {
    return {static_cast<__mmask32>(word), static_cast<__mmask32>(word >> 32)};
}

// The block's outputs and the line inputs under the decisions of the low
// and the high half (blend_lanes()); returns the line inputs.
template <bool Clear, class Decisions>
QUENVALE_AVX512_FUNCTION inline chunk finish_chunk(const chunk_effect &c, const chunk &x, const chunk &kept,
                                                   const chunk &replaced, Decisions low, Decisions high,
                                                   int16_t *samples, int32_t frames, const chunk_rings &rings) {
    const chunk out = {_mm512_add_epi16(blend_lanes(low, c.replacement, x.low), c.offset),
                       _mm512_add_epi16(blend_lanes(high, c.replacement, x.high), c.offset)};
    store_block(out, frames, samples);
    const chunk written = {blend_lanes(low, replaced.low, kept.low), blend_lanes(high, replaced.high, kept.high)};
    store_lines<Clear>(written, frames, rings);
    return written;
}

// Runs `render.one_chunk<Clear>(samples, frames, rings)` on each chunk of the
// block in turn: a whole chunk that ends before both rings' ends without
// masks or ring-end checks (Clear), the one that ends the block or crosses a
// ring's end under masks. One test per chunk: a count of whole chunks worked
// out ahead cost short blocks more than it saved.
template <class Render>
QUENVALE_AVX512_FUNCTION inline void for_each_chunk(int16_t *samples, int32_t frames, open_line &left, open_line &right,
                                                    Render &render) {
    chunk_rings rings = {left.ring, right.ring, left.write, right.write};
    while (frames > 0) {
        if (frames >= chunk_frames && contiguous(rings.left_write, chunk_frames) &&
            contiguous(rings.right_write, chunk_frames)) {
            render.template one_chunk<true>(samples, chunk_frames, rings);
            rings.left_write += chunk_frames;
            rings.right_write += chunk_frames;
            samples += chunk_lanes;
            frames -= chunk_frames;
            continue;
        }
        const int32_t n = std::min(chunk_frames, frames);
        render.template one_chunk<false>(samples, n, rings);
        rings.left_write = advance(rings.left_write, n);
        rings.right_write = advance(rings.right_write, n);
        samples += 2 * n;
        frames -= n;
    }
    // Both lines moved as far as the left write position did. Not the block's
    // length modulo the ring: the division's latency lies on the chain from
    // one call's stored positions to the next call's.
    const int32_t moved = rings.left_write - left.write;
    advance_lines(left, right, moved < 0 ? moved + ring_size : moved);
}

// Bits 0, s, 2s, ... of a 64-bit word.
constexpr uint64_t every_bit(int32_t stride) {
    uint64_t word = 0;
    for (int32_t bit = 0; bit < 64; bit += stride) word |= uint64_t{1} << bit;
    return word;
}

// Below this delay a chunk's decisions depend on the chunk just before it or
// on its own lanes: there the decision chain through the thresholds would
// bound the loop, so both candidates' masks are formed and the decisions
// resolved in general registers; from it on each chunk's decisions depend
// only on chunks two before or earlier, or on half of the one before. Rows:
// delays 33 to 47 against 48 to 63, and 64 and up.
constexpr int32_t candidates_below_delay = 48;

// Whether a delay takes both candidates and resolves its decisions. Not at
// 32, where a chunk reads the chunk before as it is: a plain map's chain
// from one chunk to the next is a multiply, the inside test and a blend,
// shorter than the candidates' work (delay 32 against 31 and 33).
constexpr bool resolves_candidates(int32_t delay) { return delay < candidates_below_delay && delay != chunk_frames; }

// d[j] = K[j] ^ (d[j - 2D] & F[j]) over one chunk's 64 lanes, given the
// decisions of the chunk before (`last`) and of the one before it.
template <int32_t Delay>
constexpr uint64_t resolve_chains(uint64_t if_kept, uint64_t flips, uint64_t before_last, uint64_t last) {
    constexpr int32_t stride = 2 * Delay;
    if constexpr (stride < chunk_lanes) {
        // Log steps of the chains inside the chunk, then the fold of `last`'s
        // final 2D decisions, replicated along the word.
        uint64_t decided = if_kept, open = flips;
        for (int32_t s = stride; s < chunk_lanes; s *= 2) {
            decided ^= (decided << s) & open;
            open &= (open << s) | ((uint64_t{1} << s) - 1);
        }
        return decided ^ (open & ((last >> (chunk_lanes - stride)) * every_bit(stride)));
    } else {
        static_assert(stride > chunk_lanes);
        // Lane j reads lane j - 2D, in `last` or in the chunk before it.
        return if_kept ^ (flips & ((last << (stride - chunk_lanes)) | (before_last >> (2 * chunk_lanes - stride))));
    }
}

// The three chunks of line inputs before a block, from the lines: [2] the
// one just before, [0] the earliest; zero where the delay does not reach.
template <int32_t Delay>
QUENVALE_AVX512_FUNCTION inline void load_history(const open_line &left, const open_line &right, chunk (&history)[3]) {
    const chunk zero = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    // The seed laid out after one chunk of zeros, so that frame f of the
    // block reads frame chunk_frames + f of it.
    const chunk seed[4] = {zero, load_seed(left, right, 0, std::min(Delay, chunk_frames)),
                           load_seed(left, right, chunk_frames, std::min(Delay, 2 * chunk_frames) - chunk_frames),
                           load_seed(left, right, 2 * chunk_frames, Delay - 2 * chunk_frames)};
    history[2] = frames_at<Delay>(seed);
    history[1] = history[0] = zero;
    if constexpr (Delay >= chunk_frames) history[1] = frames_at<Delay - chunk_frames>(seed);
    if constexpr (Delay >= 2 * chunk_frames) history[0] = frames_at<Delay - 2 * chunk_frames>(seed);
}

// Both candidates of a chunk's lanes: kept, and replaced.
QUENVALE_AVX512_FUNCTION inline std::array<chunk, 2> both_candidates(const chunk_effect &c, const chunk &x) {
    return {chunk{kept_input(c, x.low), kept_input(c, x.high)},
            chunk{_mm512_add_epi16(x.low, c.replaced_share), _mm512_add_epi16(x.high, c.replaced_share)}};
}

// The last three chunks, `now` the newest: the earliest drops out.
QUENVALE_AVX512_FUNCTION inline void shift_in(chunk (&history)[3], const chunk &now) {
    history[0] = history[1];
    history[1] = history[2];
    history[2] = now;
}

// Chunks whose decisions reach the chunk before: both candidates of the
// last three chunks kept, in registers.
template <int32_t Delay>
struct candidate_chunks {
    const chunk_effect &c;
    chunk kept[3], replaced[3];
    uint64_t before_last, last;

    template <bool Clear>
    QUENVALE_AVX512_FUNCTION inline void one_chunk(int16_t *samples, int32_t frames, const chunk_rings &rings) {
        const chunk x = load_block(samples, frames);
        const auto [kept_now, replaced_now] = both_candidates(c, x);
        const chunk kept_run[4] = {kept[0], kept[1], kept[2], kept_now};
        const chunk replaced_run[4] = {replaced[0], replaced[1], replaced[2], replaced_now};
        constexpr int32_t start = 3 * chunk_frames - Delay;
        const uint64_t if_kept = chunk_word(inside_chunk(c, x, frames_at<start>(kept_run)));
        const uint64_t if_replaced = chunk_word(inside_chunk(c, x, frames_at<start>(replaced_run)));
        const uint64_t decided = resolve_chains<Delay>(if_kept, if_kept ^ if_replaced, before_last, last);
        const chunk_mask replace = chunk_lanes_of(decided);
        finish_chunk<Clear>(c, x, kept_now, replaced_now, replace.low, replace.high, samples, frames, rings);
        before_last = last;
        last = decided;
        shift_in(kept, kept_now);
        shift_in(replaced, replaced_now);
    }
};

template <int32_t Delay>
QUENVALE_AVX512_FUNCTION inline void render_candidate_chunks(const chunk_effect &c, int16_t *samples, int32_t frames,
                                                             open_line &left, open_line &right) {
    candidate_chunks<Delay> render{c, {}, {}, 0, 0};
    load_history<Delay>(left, right, render.kept);
    // The lines' inputs before the block are both candidates at once: their
    // masks agree there, so no decision reaches back past the block.
    std::copy_n(render.kept, 3, render.replaced);
    for_each_chunk(samples, frames, left, right, render);
}

// Chunks that read the chunk before unshifted (delay 32), or only in part
// (48 to 63), or only earlier ones: a plain map over the line inputs written.
template <int32_t Delay>
struct written_chunks {
    const chunk_effect &c;
    chunk history[3];

    template <bool Clear>
    QUENVALE_AVX512_FUNCTION inline void one_chunk(int16_t *samples, int32_t frames, const chunk_rings &rings) {
        const chunk x = load_block(samples, frames);
        const auto [kept, replaced] = both_candidates(c, x);
        const chunk delayed = frames_at<chunk_history_frames - Delay>(history);
        const __m512i replace_low = inside_vector(x.low, _mm512_mullo_epi16(c.gain, delayed.low));
        const __m512i replace_high = inside_vector(x.high, _mm512_mullo_epi16(c.gain, delayed.high));
        shift_in(history, finish_chunk<Clear>(c, x, kept, replaced, replace_low, replace_high, samples, frames, rings));
    }
};

template <int32_t Delay>
QUENVALE_AVX512_FUNCTION inline void render_written_chunks(const chunk_effect &c, int16_t *samples, int32_t frames,
                                                           open_line &left, open_line &right) {
    written_chunks<Delay> render{c, {}};
    load_history<Delay>(left, right, render.history);
    for_each_chunk(samples, frames, left, right, render);
}

// One instance per delay, out of line (see QUENVALE_AVX512_INSTANCE).
template <int32_t Delay>
QUENVALE_AVX512_INSTANCE QUENVALE_AVX512_FUNCTION void
render_chunks(const call_settings e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    const chunk_effect c = broadcast(e);
    if constexpr (resolves_candidates(Delay))
        render_candidate_chunks<Delay>(c, samples, frames, left, right);
    else
        render_written_chunks<Delay>(c, samples, frames, left, right);
}

using chunks_function = void (*)(call_settings, int16_t *, int32_t, open_line &, open_line &);

template <int32_t... Delay>
constexpr std::array<chunks_function, sizeof...(Delay)> chunks_by_delay(std::integer_sequence<int32_t, Delay...>) {
    return {&render_chunks<Delay + 1>...};
}

// One instance per delay, each with its shifts as immediates, found by one
// indexed call: a chain of comparisons would cost a short block at the long
// delays tens of cycles.
constexpr std::array<chunks_function, chunks_max_delay> chunks_for_delay =
    chunks_by_delay(std::make_integer_sequence<int32_t, chunks_max_delay>{});

// Needs 1 <= delay <= 90 (read_parameters() clamps it).
QUENVALE_AVX512_FUNCTION inline void render_chunks_for_delay(const call_settings e, int16_t *samples, int32_t frames,
                                                             open_line &left, open_line &right) {
    chunks_for_delay[e.delay - 1](e, samples, frames, left, right);
}

} // namespace
} // namespace quenvale::core

#endif
