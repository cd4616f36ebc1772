// SPDX-License-Identifier: MIT
// Windows: delays too short for runs, rendered window_frames frames at a time
// in three passes, two maps around one short serial pass.
//
// Why it is correct: what a sample writes into its line has only two
// candidates, both known from the sample alone: kept = line_input(x, x) or
// replaced = line_input(x, R). So whether a sample is replaced depends on the
// sample `delay` frames earlier only through that sample's own decision.
//
// Lane j of a window is sample j of the interleaved block (a frame is two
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
// forwarding); K and F of a window's first 2D lanes were computed by the
// window before and moved down. The lanes of the next window that pass one
// reads must exist, so a window is rendered in place only where the block
// goes on for D frames after it, and in a staged copy padded with zeros
// otherwise.
#pragma once

#include "cpu_dispatch.h"
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "path_choice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace quenvale::core {
namespace {

constexpr int32_t window_lanes = 2 * window_frames;
// Lanes that K, F and d reach ahead of a window's candidates: more than 2D
// for every delay of this path.
constexpr int32_t ahead_lanes = 2 * windows_below_delay;
// Frames past a window that a staged window holds: at least D.
constexpr int32_t staging_pad_frames = windows_below_delay;

static_assert(ahead_lanes > 2 * (windows_below_delay - 1));
static_assert(staging_pad_frames >= windows_below_delay - 1);
static_assert(first_decided_frames >= windows_below_delay - 1 && first_decided_frames <= window_frames);

struct window {
    // Line-input candidates of the window's lanes.
    int16_t kept[window_lanes];
    int16_t replaced[window_lanes];
    // K and F of the window's lanes, and of ahead_lanes after them.
    int16_t if_kept[window_lanes + ahead_lanes];
    int16_t flips[window_lanes + ahead_lanes];
    // d of the window's lanes after d of the last ahead_lanes of the window
    // before (zero before the first window).
    int16_t decided[ahead_lanes + window_lanes];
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

// Before the first window: K of the first `Delay` frames from the delayed
// samples the lines hold (one value for both candidates, so F = 0), and
// d = 0 before the block. Where both lines hold first_decided_frames slots
// without wrapping, that many frames are decided; the window overwrites those
// from `Delay` on (`lanes` holds a whole window).
template <int32_t Delay>
void decide_from_lines(const effect e, const int16_t *__restrict lanes, const open_line &left, const open_line &right,
                       window &w) {
    if (contiguous(left.read, first_decided_frames) && contiguous(right.read, first_decided_frames)) {
        int16_t delayed[2 * first_decided_frames];
        for (int32_t i = 0; i < first_decided_frames; ++i) {
            delayed[2 * i] = left.ring[left.read + i];
            delayed[2 * i + 1] = right.ring[right.read + i];
        }
        // Kept a loop: unrolled into sixteen statements, it is left scalar.
#pragma GCC unroll 1
        for (int32_t j = 0; j < 2 * first_decided_frames; ++j)
            w.if_kept[j] = lane_mask(inside(lanes[j], threshold(e, delayed[j])));
    } else {
        for (int32_t i = 0; i < Delay; ++i) {
            w.if_kept[2 * i] = lane_mask(inside(lanes[2 * i], threshold(e, left.ring[advance(left.read, i)])));
            w.if_kept[2 * i + 1] =
                lane_mask(inside(lanes[2 * i + 1], threshold(e, right.ring[advance(right.read, i)])));
        }
    }
    for (int32_t j = 0; j < ahead_lanes; ++j) {
        w.flips[j] = 0;
        w.decided[j] = 0;
    }
}

// Pass one, a map: kept and replaced of every lane j, then K and F of lane
// j + 2D, which lie partly in the next window, so `lanes` holds that many
// lanes beyond the window.
template <int32_t Delay>
void decide_both_ways(const effect e, const int16_t *__restrict lanes, window &w) {
    // line_input(e, x, R) with the share of R, the same for every lane, once.
    const int16_t replaced_share = feedback_share(e, e.replacement);
    for (int32_t j = 0; j < window_lanes; ++j) {
        w.kept[j] = line_input(e, lanes[j], lanes[j]);
        w.replaced[j] = low16(lanes[j] + replaced_share);
    }
    const int16_t *__restrict later = lanes + 2 * Delay;
    int16_t *__restrict if_kept = w.if_kept + 2 * Delay;
    int16_t *__restrict flips = w.flips + 2 * Delay;
    for (int32_t j = 0; j < window_lanes; ++j) {
        const int16_t when_kept = lane_mask(inside(later[j], threshold(e, w.kept[j])));
        const int16_t when_replaced = lane_mask(inside(later[j], threshold(e, w.replaced[j])));
        if_kept[j] = when_kept;
        flips[j] = static_cast<int16_t>(when_kept ^ when_replaced);
    }
}

// d[j] = K[j] ^ (d[j - 2D] & F[j]) for both lanes of `frame`.
uint32_t chain_step(const window &w, uint32_t earlier, int32_t frame) {
    return frame_word(w.if_kept + 2 * frame) ^ (earlier & frame_word(w.flips + 2 * frame));
}

// Pass two, serial: the Delay chains side by side, each chain's last d held
// in a register (Delay is a constant, so the inner loop unrolls and `last`
// needs no memory).
template <int32_t Delay>
void follow_chains(window &w) {
    int16_t *decided = w.decided + ahead_lanes;
    uint32_t last[Delay];
    for (int32_t k = 0; k < Delay; ++k) last[k] = frame_word(decided + 2 * (k - Delay));
    int32_t f = 0;
    for (; f + Delay <= window_frames; f += Delay) {
        for (int32_t k = 0; k < Delay; ++k) {
            last[k] = chain_step(w, last[k], f + k);
            store_frame_word(last[k], decided + 2 * (f + k));
        }
    }
    for (int32_t k = 0; f + k < window_frames; ++k)
        store_frame_word(chain_step(w, last[k], f + k), decided + 2 * (f + k));
}

// mask all ones selects `set`, zero selects `clear`.
constexpr int16_t select(int16_t mask, int16_t set, int16_t clear) {
    return static_cast<int16_t>((set & mask) | (clear & ~mask));
}

// Pass three, a map: each lane's d selects its line input and its output.
void apply_decisions(const effect e, int16_t *__restrict lanes, const window &w, int16_t *__restrict written) {
    const int16_t *__restrict decided = w.decided + ahead_lanes;
    for (int32_t j = 0; j < window_lanes; ++j) {
        written[j] = select(decided[j], w.replaced[j], w.kept[j]);
        lanes[j] = output(e, select(decided[j], e.replacement, lanes[j]));
    }
}

// Renders one window in place and leaves the line inputs in `written`; `w`
// carries what the next window needs of this one: K, F and d of its last 2D
// lanes, moved to where the next window reads them.
template <int32_t Delay>
void render_window(const effect e, int16_t *__restrict lanes, window &w, int16_t *__restrict written) {
    decide_both_ways<Delay>(e, lanes, w);
    follow_chains<Delay>(w);
    apply_decisions(e, lanes, w, written);
    move_frames<Delay>(w.if_kept + window_lanes, w.if_kept);
    move_frames<Delay>(w.flips + window_lanes, w.flips);
    move_frames<Delay>(w.decided + window_lanes + ahead_lanes - 2 * Delay, w.decided + ahead_lanes - 2 * Delay);
}

// A staged window: one that the block does not fill, or that lacks the D
// frames after it that pass one reads, works on a copy padded with zeros;
// the padding lanes come after every real lane and are dropped.
template <int32_t Delay>
void render_staged_window(const effect e, int16_t *block, int32_t frames, bool first, const open_line &left,
                          const open_line &right, window &w, int16_t *written) {
    constexpr int32_t staged_frames = window_frames + staging_pad_frames;
    int16_t staged[2 * staged_frames];
    zero<2 * staged_frames>(staged);
    copy(block, 2 * std::min(staged_frames, frames), staged);
    if (first) decide_from_lines<Delay>(e, staged, left, right, w);
    render_window<Delay>(e, staged, w, written);
    copy(staged, 2 * std::min(window_frames, frames), block);
}

// Window lanes into contiguous slots of both rings.
void split_lanes(const int16_t *__restrict lanes, int16_t *__restrict left, int16_t *__restrict right) {
    for (int32_t i = 0; i < window_frames; ++i) {
        left[i] = lanes[2 * i];
        right[i] = lanes[2 * i + 1];
    }
}

// Needs 0 < Delay < windows_below_delay.
template <int32_t Delay>
[[gnu::noinline]] QUENVALE_VECTOR_PATH void render_windows(const effect e, int16_t *samples, int32_t frames,
                                                           open_line &left, open_line &right) {
    window w;
    int16_t written[window_lanes];
    for (int16_t *block = samples; frames > 0;) {
        const bool first = block == samples;
        const int32_t n = std::min(window_frames, frames);
        if (frames >= window_frames + Delay) {
            if (first) decide_from_lines<Delay>(e, block, left, right, w);
            render_window<Delay>(e, block, w, written);
        } else {
            render_staged_window<Delay>(e, block, frames, first, left, right, w, written);
        }
        if (n == window_frames && room(left.write) >= n && room(right.write) >= n) {
            split_lanes(written, left.ring + left.write, right.ring + right.write);
        } else {
            scatter(written, 2, n, left.ring, left.write);
            scatter(written + 1, 2, n, right.ring, right.write);
        }
        advance_lines(left, right, n);
        block += 2 * n;
        frames -= n;
    }
}

// One instance per delay of this path, each with its chains in registers.
void render_windows_for_delay(const effect e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    static_assert(windows_below_delay == 8, "one instance per delay below windows_below_delay");
    switch (e.delay) {
    case 1: return render_windows<1>(e, samples, frames, left, right);
    case 2: return render_windows<2>(e, samples, frames, left, right);
    case 3: return render_windows<3>(e, samples, frames, left, right);
    case 4: return render_windows<4>(e, samples, frames, left, right);
    case 5: return render_windows<5>(e, samples, frames, left, right);
    case 6: return render_windows<6>(e, samples, frames, left, right);
    default: return render_windows<7>(e, samples, frames, left, right);
    }
}

} // namespace
} // namespace quenvale::core
