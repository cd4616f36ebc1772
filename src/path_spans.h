// SPDX-License-Identifier: MIT
// Spans: delays too short for runs, rendered span_frames frames at a time
// in three passes, two maps around one short serial pass.
//
// Why it is correct: what a sample writes into its line has only two
// candidates, both known from the sample alone: kept = line_input(x, x) or
// replaced = line_input(x, R). So whether a sample is replaced depends on the
// sample `delay` frames earlier only through that sample's own decision.
//
// Lane j of a span is sample j of the interleaved block (a frame is two
// lanes), x[j] its input, D the delay, so the lane `delay` frames earlier is
// j - 2D. As all-ones / zero masks:
//
//   kept[j]     = line_input(x[j], x[j])
//   replaced[j] = line_input(x[j], R)
//   K[j]        = inside(x[j], threshold(kept[j - 2D]))        j if j - 2D was kept
//   F[j]        = K[j] ^ inside(x[j], threshold(replaced[j - 2D]))
//   d[j]        = K[j] ^ (d[j - 2D] & F[j])                     j is replaced
//   written[j]  = d[j] ? replaced[j] : kept[j]
//   out[j]      = (d[j] ? R : x[j]) + O
//
// Pass one, a map, computes kept, replaced, K and F; pass two follows the
// recurrence for d, the 2D chains side by side, one and-xor step per frame
// with both channels' lanes in one 32-bit word; pass three, a map, applies d.
// For the first D frames of a block, j - 2D lies before it: K[j] comes from
// the delayed samples the lines hold, and d[j - 2D] = 0, F[j] = 0.
//
// Offsets: pass one computes K and F of lane j + 2D while it computes the
// candidates of lane j, that is 2D lanes ahead, so that each pass reads what
// the pass before stored at the same places and widths (store-to-load
// forwarding); K and F of a span's first 2D lanes were computed by the
// span before and moved down. The lanes of the next span that pass one
// reads must exist, so a span is rendered only where the block goes on for
// D frames after it.
//
// Tails: a block takes whole spans while it can, and its last frames
// (fewer than a span plus D) in one last span of that many frames
// rounded up to whole vectors, in a copy padded with zeros, which no span
// follows. So a tail costs about what its frames cost, not a whole span,
// and a short block pays one span's start, not several. (Frame by frame,
// the tail would branch on every sample, and mispredict half of them on
// noise.)
#pragma once

#include "cpu_dispatch.h"
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "frames_wasm128.h"
#include "path_choice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace quenvale::core {
namespace {

// Lanes that K, F and d reach ahead of a span's candidates: more than 2D
// for every delay of this path.
constexpr int32_t ahead_lanes = 2 * spans_below_delay;
// The most frames a block's last span holds: fewer than a span and D.
constexpr int32_t last_span_frames = span_frames + spans_below_delay - 2;

// Frames rounded up to whole vectors of eight lanes: a loop over a count
// that is not a whole number of vectors ends in scalar steps, each about as
// dear as a vector one.
constexpr int32_t whole_vectors(int32_t frames) { return (frames + 3) / 4 * 4; }

// The lanes a span's arrays hold: a whole span, or a last one rounded up.
constexpr int32_t span_lanes = 2 * whole_vectors(last_span_frames);

static_assert(ahead_lanes > 2 * (spans_below_delay - 1));
static_assert(first_decided_frames >= spans_below_delay - 1 && first_decided_frames <= span_frames);
static_assert(span_lanes >= 2 * span_frames);

// A count of lanes or frames: fixed when the code is built for whole
// spans, known at run time for a block's last span.
template <int32_t N>
using fixed = std::integral_constant<int32_t, N>;

// The arrays of a span; a whole one uses the start of each.
struct span {
    // Line-input candidates of the span's lanes.
    int16_t kept[span_lanes];
    int16_t replaced[span_lanes];
    // K and F of the span's lanes, and of ahead_lanes after them.
    int16_t if_kept[span_lanes + ahead_lanes];
    int16_t flips[span_lanes + ahead_lanes];
    // d of the span's lanes after d of the last ahead_lanes of the span
    // before (zero before the first span).
    int16_t decided[ahead_lanes + span_lanes];
};

constexpr int16_t lane_mask(bool set) { return static_cast<int16_t>(-int16_t{set}); }

// Both lanes of a frame as one word, so that one scalar operation steps both
// channels' chains; which half is which does not matter to and and xor.
uint32_t frame_word(const int16_t *lanes) {
    return std::bit_cast<uint32_t>(std::array<int16_t, 2>{lanes[0], lanes[1]});
}

void store_frame_word(uint32_t word, int16_t *lanes) {
    const auto halves = std::bit_cast<std::array<int16_t, 2>>(word);
    lanes[0] = halves[0];
    lanes[1] = halves[1];
}

// Copies `Frames` frames a word at a time, the width they were stored at.
template <int32_t Frames>
void move_frames(const int16_t *from, int16_t *to) {
    for (int32_t f = 0; f < Frames; ++f) store_frame_word(frame_word(from + 2 * f), to + 2 * f);
}

// K of the first `frames` frames from their delayed samples.
template <typename Count>
void decide_first_frames(const call_settings e, const int16_t *__restrict lanes, const int16_t *__restrict delayed,
                         Count frames, span &w) {
    const int32_t lanes_count = 2 * frames;
    // Kept a loop: unrolled into sixteen statements, it is left scalar.
#pragma GCC unroll 1
    for (int32_t j = 0; j < lanes_count; ++j) w.if_kept[j] = lane_mask(inside(lanes[j], threshold(e, delayed[j])));
}

// Before the first span: K of the first `Delay` frames from the delayed
// samples the lines hold (one value for both candidates, so F = 0), and
// d = 0 before the block. `frames` frames are decided, first_decided_frames
// or the block if shorter, in one map; the span overwrites those from
// `Delay` on. Where a line wraps, its delayed samples are gathered one by
// one first, so that the map stays a map: a loop over the wrapping slots
// would branch on every sample.
template <int32_t Delay, typename Count>
void decide_from_lines(const call_settings e, const int16_t *__restrict lanes, Count frames, const open_line &left,
                       const open_line &right, span &w) {
    int16_t delayed[2 * first_decided_frames];
    if (contiguous(left.read, first_decided_frames) && contiguous(right.read, first_decided_frames)) {
        for (int32_t i = 0; i < first_decided_frames; ++i) {
            delayed[2 * i] = left.ring[left.read + i];
            delayed[2 * i + 1] = right.ring[right.read + i];
        }
    } else {
        for (int32_t i = 0; i < first_decided_frames; ++i) {
            delayed[2 * i] = left.ring[advance(left.read, i)];
            delayed[2 * i + 1] = right.ring[advance(right.read, i)];
        }
    }
    decide_first_frames(e, lanes, delayed, frames, w);
    for (int32_t j = 0; j < ahead_lanes; ++j) {
        w.flips[j] = 0;
        w.decided[j] = 0;
    }
}

// Pass one, a map: kept and replaced of each of the span's `frames`
// frames' lanes j, then K and F of lane j + 2D for the first `ahead` lanes.
// For a whole span that is every lane, and the last 2D of them lie in the
// next span, so `lanes` holds that many lanes beyond the span; for a
// block's last span only the lanes within the block.
template <int32_t Delay, typename Count, typename LaneCount>
void decide_both_ways(const call_settings e, const int16_t *__restrict lanes, Count frames, LaneCount ahead, span &w) {
    // line_input(e, x, R) with the share of R, the same for every lane, once.
    const int16_t replaced_share = feedback_share(e, e.replacement);
    const int32_t lanes_count = 2 * frames, ahead_count = ahead;
    for (int32_t j = 0; j < lanes_count; ++j) {
        w.kept[j] = line_input(e, lanes[j], lanes[j]);
        w.replaced[j] = low16(lanes[j] + replaced_share);
    }
    const int16_t *__restrict later = lanes + 2 * Delay;
    int16_t *__restrict if_kept = w.if_kept + 2 * Delay;
    int16_t *__restrict flips = w.flips + 2 * Delay;
    for (int32_t j = 0; j < ahead_count; ++j) {
        const int16_t when_kept = lane_mask(inside(later[j], threshold(e, w.kept[j])));
        const int16_t when_replaced = lane_mask(inside(later[j], threshold(e, w.replaced[j])));
        if_kept[j] = when_kept;
        flips[j] = static_cast<int16_t>(when_kept ^ when_replaced);
    }
}

// d[j] = K[j] ^ (d[j - 2D] & F[j]) for both lanes of `frame`.
uint32_t chain_step(const span &w, uint32_t earlier, int32_t frame) {
    return frame_word(w.if_kept + 2 * frame) ^ (earlier & frame_word(w.flips + 2 * frame));
}

// Pass two, serial: the Delay chains side by side, each chain's last d held
// in a register (Delay is a constant, so the inner loop unrolls and `last`
// needs no memory).
template <int32_t Delay, typename Count>
void follow_chains(Count frames, span &w) {
    int16_t *decided = w.decided + ahead_lanes;
    uint32_t last[Delay];
    for (int32_t k = 0; k < Delay; ++k) last[k] = frame_word(decided + 2 * (k - Delay));
    int32_t f = 0;
    for (; f + Delay <= frames; f += Delay) {
        for (int32_t k = 0; k < Delay; ++k) {
            last[k] = chain_step(w, last[k], f + k);
            store_frame_word(last[k], decided + 2 * (f + k));
        }
    }
    for (int32_t k = 0; f + k < frames; ++k) store_frame_word(chain_step(w, last[k], f + k), decided + 2 * (f + k));
}

// mask all ones selects `set`, zero selects `clear`.
constexpr int16_t select(int16_t mask, int16_t set, int16_t clear) {
    return static_cast<int16_t>((set & mask) | (clear & ~mask));
}

// Pass three, a map: each lane's d selects its line input and its output.
template <typename Count>
void apply_decisions(const call_settings e, int16_t *__restrict lanes, Count frames, const span &w,
                     int16_t *__restrict written) {
    const int16_t *__restrict decided = w.decided + ahead_lanes;
    const int32_t lanes_count = 2 * frames;
    for (int32_t j = 0; j < lanes_count; ++j) {
        written[j] = select(decided[j], w.replaced[j], w.kept[j]);
        lanes[j] = output(e, select(decided[j], e.replacement, lanes[j]));
    }
}

// Renders one whole span in place and leaves the line inputs in
// `written`; `w` carries what the next span needs of this one: K, F and d
// of its last 2D lanes, moved to where the next span reads them.
template <int32_t Delay>
QUENVALE_OUT_OF_LINE_UNFLATTENED void render_span(const call_settings e, int16_t *__restrict lanes, span &w,
                                                  int16_t *__restrict written) {
    constexpr int32_t lanes_count = 2 * span_frames;
    decide_both_ways<Delay>(e, lanes, fixed<span_frames>{}, fixed<lanes_count>{}, w);
    follow_chains<Delay>(fixed<span_frames>{}, w);
    apply_decisions(e, lanes, fixed<span_frames>{}, w, written);
    move_frames<Delay>(w.if_kept + lanes_count, w.if_kept);
    move_frames<Delay>(w.flips + lanes_count, w.flips);
    move_frames<Delay>(w.decided + lanes_count + ahead_lanes - 2 * Delay, w.decided + ahead_lanes - 2 * Delay);
}

// A whole span's lanes into contiguous slots of both rings.
void split_lanes(const int16_t *__restrict lanes, int16_t *__restrict left, int16_t *__restrict right) {
#if defined(__wasm_simd128__)
    static_assert(span_frames % frames_per_vector == 0);
    for (int32_t at = 0; at < span_frames; at += frames_per_vector) split_frames(lanes + 2 * at, left + at, right + at);
    return;
#endif
    for (int32_t i = 0; i < span_frames; ++i) {
        left[i] = lanes[2 * i];
        right[i] = lanes[2 * i + 1];
    }
}

// What is left of a block to render.
struct spans_left {
    int16_t *block;
    int32_t frames;
    bool first;
};

// Whole spans while the block goes on for Delay frames after the next one.
template <int32_t Delay>
void render_whole_spans(const call_settings e, spans_left &s, span &w, open_line &left, open_line &right) {
    int16_t written[2 * span_frames];
    for (; s.frames >= span_frames + Delay; s.first = false) {
        if (s.first) decide_from_lines<Delay>(e, s.block, fixed<first_decided_frames>{}, left, right, w);
        render_span<Delay>(e, s.block, w, written);
        if (contiguous(left.write, span_frames) && contiguous(right.write, span_frames)) {
            split_lanes(written, left.ring + left.write, right.ring + right.write);
        } else {
            scatter(written, 2, span_frames, left.ring, left.write);
            scatter(written + 1, 2, span_frames, right.ring, right.write);
        }
        advance_lines(left, right, span_frames);
        s.block += 2 * span_frames;
        s.frames -= span_frames;
    }
}

// The block's last `s.frames` frames, at most last_span_frames, in a copy
// padded with zeros to whole vectors, whose padding lanes come after every
// real lane and are dropped. No span follows it, so pass one decides only
// the lanes up to the copy's end. (In place, where the frames are whole
// vectors, it came out slower: its loads wait on the block's stores.)
template <int32_t Delay>
void render_last_span(const call_settings e, spans_left &s, span &w, open_line &left, open_line &right) {
    // Pass one reads up to 2D lanes past the rounded frames.
    constexpr int32_t staged_lanes = span_lanes + ahead_lanes;
    int16_t staged[staged_lanes], written[staged_lanes];
    zero<staged_lanes>(staged);
    copy(s.block, 2 * s.frames, staged);
    const int32_t frames = whole_vectors(s.frames);
    if (s.first) decide_from_lines<Delay>(e, staged, std::min(frames, first_decided_frames), left, right, w);
    decide_both_ways<Delay>(e, staged, frames, 2 * whole_vectors(frames - Delay), w);
    follow_chains<Delay>(frames, w);
    apply_decisions(e, staged, frames, w, written);
    copy(staged, 2 * s.frames, s.block);
    scatter(written, 2, s.frames, left.ring, left.write);
    scatter(written + 1, 2, s.frames, right.ring, right.write);
    advance_lines(left, right, s.frames);
}

// Needs 0 < Delay < spans_below_delay.
template <int32_t Delay>
[[gnu::noinline]] QUENVALE_VECTOR_PATH void render_spans(const call_settings e, int16_t *samples, int32_t frames,
                                                         open_line &left, open_line &right) {
    spans_left s{};
    s.block = samples;
    s.frames = frames;
    s.first = true;
    span w;
    render_whole_spans<Delay>(e, s, w, left, right);
    if (s.frames > 0) render_last_span<Delay>(e, s, w, left, right);
}

// One instance per delay of this path, each with its chains in registers.
void render_spans_for_delay(const call_settings e, int16_t *samples, int32_t frames, open_line &left,
                            open_line &right) {
    static_assert(spans_below_delay == 8, "one instance per delay below spans_below_delay");
    switch (e.delay) {
    case 1: return render_spans<1>(e, samples, frames, left, right);
    case 2: return render_spans<2>(e, samples, frames, left, right);
    case 3: return render_spans<3>(e, samples, frames, left, right);
    case 4: return render_spans<4>(e, samples, frames, left, right);
    case 5: return render_spans<5>(e, samples, frames, left, right);
    case 6: return render_spans<6>(e, samples, frames, left, right);
    default: return render_spans<7>(e, samples, frames, left, right);
    }
}

} // namespace
} // namespace quenvale::core
