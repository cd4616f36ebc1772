// SPDX-License-Identifier: MIT
// The Quenvale effect: entry points, delay lines and render.
//
// The render is defined frame by frame, but it runs as maps over short runs of
// frames that do not depend on each other, so that the compiler can turn them
// into vector code; frame_by_frame() is the definition written out and stays
// the path for hosts whose buffers overlap.

#include "quenvale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int16_t param_min[PLUGIN_PARAM_COUNT] = {1, 0, 0, 0, 0};
constexpr int16_t param_max[PLUGIN_PARAM_COUNT] = {90, 100, 100, 127, 100};

constexpr int32_t ring_size = PLUGIN_RING_SIZE;

// Two's-complement truncation to 16 bits; well defined since C++20.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(x); }

// The parameters of one call and the constants derived from them.
struct effect {
    int32_t delay;
    int16_t threshold_gain;
    int16_t feedback;
    int16_t replacement;
    int16_t offset;
};

// Reads the five parameters, once per block.
effect read_parameters(const int16_t *params) {
    return {std::clamp<int32_t>(params[PLUGIN_PARAM_DELAY], param_min[PLUGIN_PARAM_DELAY],
                                param_max[PLUGIN_PARAM_DELAY]),
            params[PLUGIN_PARAM_THRESHOLD_GAIN], params[PLUGIN_PARAM_FEEDBACK],
            low16(params[PLUGIN_PARAM_REPLACEMENT_LEVEL] * 512),
            low16(low16(params[PLUGIN_PARAM_OFFSET] * 300) - 15000)};
}

// ---- Per-sample arithmetic ----------------------------------------------------

constexpr int16_t threshold(const effect e, int16_t delayed) { return low16(e.threshold_gain * delayed); }

// A non-zero sample strictly inside its threshold, on the same side of zero,
// is replaced: a > 0 and a < t, or a < 0 and a > t. Both say that a lies
// strictly between 0 and t, whichever is larger, which takes a minimum, a
// maximum and two comparisons, all single vector instructions, and no branch.
constexpr bool inside(int16_t sample, int16_t threshold) {
    const int16_t low = threshold < 0 ? threshold : 0;
    const int16_t high = threshold > 0 ? threshold : 0;
    return (sample > low) & (sample < high);
}

// What goes into the line: the input plus feedback x processed / 128, the
// product at full width and the shift rounding toward minus infinity. Bits 7
// to 22 of the product are taken from its low and high halves, which vector
// units multiply out directly.
constexpr int16_t line_input(const effect e, int16_t sample, int16_t processed) {
    const auto low =
        static_cast<uint16_t>(uint32_t{static_cast<uint16_t>(e.feedback)} * static_cast<uint16_t>(processed));
    const auto high = static_cast<uint16_t>((int32_t{e.feedback} * processed) >> 16);
    return low16(sample + static_cast<int16_t>((low >> 7) | (high << 9)));
}

constexpr int16_t output(const effect e, int16_t processed) { return low16(processed + e.offset); }

// One sample through threshold, replacement, line input and offset.
struct sample_result {
    int16_t written; // into the line
    int16_t out;     // into the block
};

constexpr sample_result step(const effect e, int16_t sample, int16_t delayed) {
    const int16_t processed = inside(sample, threshold(e, delayed)) ? e.replacement : sample;
    return {line_input(e, sample, processed), output(e, processed)};
}

// The same result, with the line input picked from its two candidates rather
// than computed from the processed sample. That is more work, but it takes
// the multiply off the path from a delayed sample to the value written, which
// is what limits runs that read what the run just before them wrote.
constexpr sample_result step_short_path(const effect e, int16_t sample, int16_t delayed) {
    const bool replace = inside(sample, threshold(e, delayed));
    const int16_t kept = line_input(e, sample, sample);
    const int16_t replaced = line_input(e, sample, e.replacement);
    return {replace ? replaced : kept, output(e, replace ? e.replacement : sample)};
}

// ---- Delay lines ----------------------------------------------------------------

// A channel's delay line opened for one block: the ring and both positions.
struct open_line {
    int16_t *ring;
    int32_t read;
    int32_t write;
};

constexpr int32_t advance(int32_t position, int32_t slots) {
    position += slots;
    return position >= ring_size ? position - ring_size : position;
}

// Derives the write position from the stored read position. Both are clamped
// into the ring so that broken host values cannot move a write outside it.
open_line open(int16_t *line, int32_t delay) {
    const int32_t read = std::clamp<int32_t>(line[0], 0, ring_size - 1);
    return {line + 1, read, advance(read, delay)};
}

void close(int16_t *line, const open_line &opened) { line[0] = static_cast<int16_t>(opened.read); }

// Element-wise copy and fill; never a library call, nor a string instruction,
// which takes longer to start than these short buffers take to fill.
void copy(const int16_t *from, int32_t count, int16_t *to) {
    for (int32_t i = 0; i < count; ++i) to[i] = from[i];
}

template <int32_t Count>
void zero(int16_t *to) {
    for (int32_t i = 0; i < Count; ++i) to[i] = 0;
}

// True when `frames` slots from `position` lie before the ring's end.
constexpr bool contiguous(int32_t position, int32_t frames) { return position + frames <= ring_size; }

// Copies `frames` slots starting at `position` out of a ring, across its end.
void gather(const int16_t *ring, int32_t position, int32_t frames, int16_t *to) {
    if (contiguous(position, frames)) {
        copy(ring + position, frames, to);
    } else {
        for (int32_t i = 0; i < frames; ++i) to[i] = ring[advance(position, i)];
    }
}

// Stores `frames` samples, `stride` apart in `from`, into a ring from `position` on.
void scatter(const int16_t *from, int32_t stride, int32_t frames, int16_t *ring, int32_t position) {
    if (contiguous(position, frames)) {
        for (int32_t i = 0; i < frames; ++i) ring[position + i] = from[stride * i];
    } else {
        for (int32_t i = 0; i < frames; ++i) ring[advance(position, i)] = from[stride * i];
    }
}

// ---- The definition, frame by frame -----------------------------------------

// Indexes at full pointer width: 2 x frames may not fit in 32 bits.
void frame_by_frame(const effect e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
    for (std::ptrdiff_t i = 0; i < frames; ++i) {
        const int16_t a = samples[2 * i];
        const int16_t b = samples[2 * i + 1];
        const int16_t delayed_a = left.ring[left.read];
        const int16_t delayed_b = right.ring[right.read];
        left.read = advance(left.read, 1);
        right.read = advance(right.read, 1);
        const sample_result ra = step(e, a, delayed_a);
        const sample_result rb = step(e, b, delayed_b);
        left.ring[left.write] = ra.written;
        right.ring[right.write] = rb.written;
        left.write = advance(left.write, 1);
        right.write = advance(right.write, 1);
        samples[2 * i] = ra.out;
        samples[2 * i + 1] = rb.out;
    }
}

// ---- Instruction sets ---------------------------------------------------------
//
// On x86-64 ELF systems GCC builds the render twice, for the SSE2 baseline and
// for AVX2, and the dynamic loader picks one for the CPU when it loads the
// library: process() with the runs, and the rows and the windows, which come
// out slower when inlined there. Everything these call is inlined into them,
// so that it is built for the same instructions. QUENVALE_NO_CPU_DISPATCH
// builds the baseline only, which is how the tests reach it on an AVX2
// machine. Under ThreadSanitizer the loader would make the choice before the
// sanitizer's runtime is up, which crashes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    !defined(QUENVALE_NO_CPU_DISPATCH) && !defined(__SANITIZE_THREAD__)
#define VECTOR_PATH [[gnu::flatten, gnu::target_clones("avx2", "default")]]
#else
#define VECTOR_PATH
#endif

// ---- Runs of independent frames (delay >= run length) ----------------------------

// Run lengths: long runs for delay >= long_run, short ones below.
constexpr int32_t long_run = 16;
constexpr int32_t short_run = 8;

// The plain step, and a row's spare lanes, keep more values live than 32-bit
// x86's eight vector registers hold; there runs with the short-path step are
// faster at every delay.
constexpr bool many_vector_registers = sizeof(void *) >= 8;

// Slots left before a position reaches the ring's end.
constexpr int32_t room(int32_t position) { return ring_size - position; }

using step_fn = sample_result (*)(effect, int16_t, int16_t);

// One run of Frames frames, contiguous in both rings. Each frame reads a slot
// written `delay` >= Frames frames earlier, that is before the run began, so
// the frames of a run are independent and the run is a plain map; its read
// and write slots are disjoint for the same reason, which is what __restrict
// promises (for this run only: the next run may read what this one wrote).
// Inlined into the loop over runs, so the parameters are broadcast into
// vector registers once per block rather than once per run.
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

// A run that crosses a ring's end or the block's end goes through local
// copies, padded to a whole run; the padding frames are computed and dropped.
template <int32_t Frames, step_fn Step>
void map_staged_run(const effect e, int16_t *samples, int32_t frames, const open_line &left,
                    const open_line &right) {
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

void advance_lines(open_line &left, open_line &right, int32_t frames) {
    left.read = advance(left.read, frames);
    left.write = advance(left.write, frames);
    right.read = advance(right.read, frames);
    right.write = advance(right.write, frames);
}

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

// ---- Rows of `delay` frames (short_run < delay < 2 x long_run) ------------------
//
// A row of `delay` frames reads exactly the slots that the row before it
// wrote, at the same address and width, so the CPU hands each load the
// stored vector directly; fixed runs would read across two earlier runs'
// stores, and such a load waits until both reach the cache. A row is
// held in a fixed number of lanes, Capacity >= delay: the lanes past the row
// are computed and dropped. In the ring the next row overwrites them, so a
// row is taken only where the block goes on for that long; in the block they
// are given back their input.

// One row: its delayed samples are copied out of the rings before anything
// is stored, since the lanes past the row read slots the row writes.
template <int32_t Capacity>
[[gnu::always_inline]] inline void map_row(const effect e, int32_t delay, const int16_t *in,
                                           int16_t *__restrict samples, const int16_t *left_read,
                                           const int16_t *right_read, int16_t *__restrict left_write,
                                           int16_t *__restrict right_write) {
    int16_t left_delayed[Capacity], right_delayed[Capacity];
    copy(left_read, Capacity, left_delayed);
    copy(right_read, Capacity, right_delayed);
    for (int32_t i = 0; i < Capacity; ++i) {
        const sample_result ra = step_short_path(e, in[2 * i], left_delayed[i]);
        const sample_result rb = step_short_path(e, in[2 * i + 1], right_delayed[i]);
        const bool in_row = i < delay;
        left_write[i] = ra.written;
        right_write[i] = rb.written;
        samples[2 * i] = in_row ? ra.out : in[2 * i];
        samples[2 * i + 1] = in_row ? rb.out : in[2 * i + 1];
    }
}

// True when a whole row fits in the block and in both rings without wrapping.
template <int32_t Capacity>
bool row_fits(int32_t frames, const open_line &left, const open_line &right) {
    return frames >= Capacity && contiguous(left.read, Capacity) && contiguous(left.write, Capacity) &&
           contiguous(right.read, Capacity) && contiguous(right.write, Capacity);
}

// Blocks from this length on take rows even where a row holds lanes to spare.
constexpr int32_t rows_from_frames = 512;

template <int32_t Capacity>
[[gnu::noinline]] VECTOR_PATH void render_rows(const effect e, int16_t *samples, int32_t frames, open_line &left,
                                               open_line &right) {
    const int32_t delay = e.delay;
    int16_t in[2 * Capacity], next[2 * Capacity];
    while (frames > 0) {
        if (row_fits<Capacity>(frames, left, right)) {
            copy(samples, 2 * Capacity, in);
            for (bool more = true; more;) {
                // The next row's input is read before this row is stored over
                // part of it, so that the load does not wait for the store.
                more = frames - delay >= Capacity;
                if (more) copy(samples + 2 * delay, 2 * Capacity, next);
                map_row<Capacity>(e, delay, in, samples, left.ring + left.read, right.ring + right.read,
                                  left.ring + left.write, right.ring + right.write);
                advance_lines(left, right, delay);
                samples += 2 * delay;
                frames -= delay;
                more = more && row_fits<Capacity>(frames, left, right);
                if (more) copy(next, 2 * Capacity, in);
            }
        }
        // A row that the block ends in, or that crosses a ring's end.
        const int32_t n = std::min(delay, frames);
        if (n == 0) return;
        map_staged_run<Capacity, step_short_path>(e, samples, n, left, right);
        advance_lines(left, right, n);
        samples += 2 * n;
        frames -= n;
    }
}

// ---- Windows resolved in three passes (delay < short_run) ------------------------
//
// What a sample writes into its line has only two candidates, both known from
// the sample alone: kept = a + feedback share of a, or replaced = a + feedback
// share of the replacement level. So whether a sample is replaced depends on
// the sample `delay` frames earlier only through that sample's own decision.
// A window of frames is rendered in three passes: a map that works out both
// candidates and, for each, the decision it would cause `delay` frames later;
// a short serial pass that follows each chain of decisions, one and-xor step
// per frame; and a map that applies the decisions.
//
// Lane j of a window is sample j of the interleaved block, so a chain steps
// 2 x delay lanes. The decisions are worked out that far ahead of the
// candidates, so that each pass reads what the one before stored at the same
// places and widths: a vector load across stores that are still on their way
// to the cache would wait for them.

constexpr int32_t window_frames = 64;
constexpr int32_t window_lanes = 2 * window_frames;
constexpr int32_t ahead_lanes = 2 * short_run; // more than 2 x any delay of this path

struct window {
    // Line-input candidates of the window's lanes.
    int16_t kept[window_lanes];
    int16_t replaced[window_lanes];
    // A lane's decision if the lane `delay` frames earlier was kept, and
    // all ones where the other candidate turns it round; the first 2 x delay
    // lanes were worked out by the window before.
    int16_t if_kept[window_lanes + ahead_lanes];
    int16_t flips[window_lanes + ahead_lanes];
    // All ones where a lane is replaced, after the last lanes of the window
    // before; zero before the first window, whose first flips are zero.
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

// Before the first window: the first `Delay` frames read what the lines held,
// one value for both candidates, so their decisions are already made. Where
// both lines hold short_run slots without wrapping, all short_run frames are
// decided, a fixed count that maps best; the window overwrites those from
// `Delay` on (`lanes` holds a whole window).
template <int32_t Delay>
void decide_from_lines(const effect e, const int16_t *__restrict lanes, const open_line &left,
                       const open_line &right, window &w) {
    if (contiguous(left.read, short_run) && contiguous(right.read, short_run)) {
        int16_t delayed[2 * short_run];
        for (int32_t i = 0; i < short_run; ++i) {
            delayed[2 * i] = left.ring[left.read + i];
            delayed[2 * i + 1] = right.ring[right.read + i];
        }
        // Kept a loop: unrolled into sixteen statements, it is left scalar.
#pragma GCC unroll 1
        for (int32_t j = 0; j < 2 * short_run; ++j)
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

// Pass one, a map: both candidates of every lane, then the decisions that
// each causes 2 x Delay lanes on, which lie partly in the next window, so
// `lanes` holds that many lanes beyond the window.
template <int32_t Delay>
void decide_both_ways(const effect e, const int16_t *__restrict lanes, window &w) {
    const int16_t replaced_share = low16((e.feedback * e.replacement) >> 7);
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

// One step of a chain: a frame is replaced if it would be when the frame
// `delay` earlier was kept, turned round if that one was replaced and the
// candidates disagree.
uint32_t chain_step(const window &w, uint32_t earlier, int32_t frame) {
    return frame_word(w.if_kept + 2 * frame) ^ (earlier & frame_word(w.flips + 2 * frame));
}

// Pass two, serial: the Delay chains side by side, each chain's last
// decision held in a register (Delay is a constant, so the inner loop unrolls
// and `last` needs no memory).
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

// mask all ones picks `set`, zero picks `clear`.
constexpr int16_t select(int16_t mask, int16_t set, int16_t clear) {
    return static_cast<int16_t>((set & mask) | (clear & ~mask));
}

// Pass three, a map: each lane's decision picks its line input and its output.
void apply_decisions(const effect e, int16_t *__restrict lanes, const window &w, int16_t *__restrict written) {
    const int16_t *__restrict decided = w.decided + ahead_lanes;
    for (int32_t j = 0; j < window_lanes; ++j) {
        written[j] = select(decided[j], w.replaced[j], w.kept[j]);
        lanes[j] = output(e, select(decided[j], e.replacement, lanes[j]));
    }
}

// Renders one window in place and leaves the line inputs in `written`; `w`
// carries what the next window needs of this one.
template <int32_t Delay>
void render_window(const effect e, int16_t *__restrict lanes, window &w, int16_t *__restrict written) {
    decide_both_ways<Delay>(e, lanes, w);
    follow_chains<Delay>(w);
    apply_decisions(e, lanes, w, written);
    move_frames<Delay>(w.if_kept + window_lanes, w.if_kept);
    move_frames<Delay>(w.flips + window_lanes, w.flips);
    move_frames<Delay>(w.decided + window_lanes + ahead_lanes - 2 * Delay, w.decided + ahead_lanes - 2 * Delay);
}

// A window that the block does not fill, or that lacks the lanes beyond it
// that the next window's decisions need, works on a copy padded with zeros;
// their lanes come after every real lane and are dropped.
template <int32_t Delay>
void render_staged_window(const effect e, int16_t *block, int32_t frames, bool first, const open_line &left,
                          const open_line &right, window &w, int16_t *written) {
    constexpr int32_t staged_frames = window_frames + short_run;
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

template <int32_t Delay>
[[gnu::noinline]] VECTOR_PATH void render_windows(const effect e, int16_t *samples, int32_t frames, open_line &left,
                                                  open_line &right) {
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
void render_short_delay(const effect e, int16_t *samples, int32_t frames, open_line &left, open_line &right) {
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

// ---- Render -------------------------------------------------------------------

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

VECTOR_PATH void process(const plugin_record &record, int16_t *samples, int32_t frames) {
    const effect e = read_parameters(record.params);
    open_line left = open(record.left_line, e.delay);
    open_line right = open(record.right_line, e.delay);

    // Runs of 16 frames where a run reads nothing the run before it wrote
    // (delay >= 2 x 16), rows of `delay` frames below that, except where a
    // row would hold lanes to spare and a short block's staged last row costs
    // more than the rows save; 16 and 8 fill one run exactly.
    if (frames > 0) {
        const bool rows = many_vector_registers && e.delay > short_run && e.delay < 2 * long_run &&
                          e.delay != long_run && (e.delay < long_run || frames >= rows_from_frames);
        if (buffers_overlap(record, samples, frames))
            frame_by_frame(e, samples, frames, left, right);
        else if (rows && e.delay > 3 * short_run)
            render_rows<4 * short_run>(e, samples, frames, left, right);
        else if (rows && e.delay > long_run)
            render_rows<3 * short_run>(e, samples, frames, left, right);
        else if (rows)
            render_rows<long_run>(e, samples, frames, left, right);
        else if (many_vector_registers && e.delay >= 2 * long_run)
            render_runs<long_run, step>(e, samples, frames, left, right);
        else if (e.delay >= long_run)
            render_runs<long_run, step_short_path>(e, samples, frames, left, right);
        else if (e.delay >= short_run)
            render_runs<short_run, step_short_path>(e, samples, frames, left, right);
        else
            render_short_delay(e, samples, frames, left, right);
    }

    close(record.left_line, left);
    close(record.right_line, right);
}

} // namespace

extern "C" {

QUENVALE_API int32_t QUENVALE_CALL plugin_init(void * /*first*/, void * /*second*/) { return 0; }

QUENVALE_API void QUENVALE_CALL plugin_minmax(int16_t *mins, int16_t *maxs) {
    std::copy_n(param_min, PLUGIN_PARAM_COUNT, mins);
    std::copy_n(param_max, PLUGIN_PARAM_COUNT, maxs);
}

QUENVALE_API int32_t QUENVALE_CALL plugin_cleanup(void * /*first*/, plugin_record *record) {
    std::fill_n(record->left_line, PLUGIN_LINE_LENGTH, int16_t{0});
    std::fill_n(record->right_line, PLUGIN_LINE_LENGTH, int16_t{0});
    return 0;
}

QUENVALE_API void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames,
                                              int32_t /*aux*/, uint8_t channels, uint8_t bits) {
    const bool stereo16 = bits == 16 && channels == 2;
    if (record->force != 0 || (stereo16 && record->mute == 0))
        process(*record, samples, frames);
    else
        silence(samples, frames, channels, bits);
}

} // extern "C"
