// SPDX-License-Identifier: MIT
// The settings of one call and the arithmetic of one frame: threshold,
// replacement, line input and output offset. Every render path computes its
// samples with these functions and no others, so the formulas live here once.
//
// Part of the library's one source unit (see README.md beside this file); all
// of it has internal linkage, so that the compiler may inline and specialise
// freely.
#pragma once

#include "cpu_dispatch.h"
#include "parameter_ranges.h"
#include "quenvale.h"

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

// Two's-complement truncation to 16 bits; well defined since C++20.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(x); }

// The parameters of one call and the constants derived from them.
struct call_settings {
    int32_t delay;
    int16_t threshold_gain;
    int16_t feedback;
    int16_t replacement;
    int16_t offset;
};

// Reads the five parameters, once per block. The delay is clamped into its
// range because it places the write position in the ring.
call_settings read_parameters(const int16_t *params) {
    return {
        std::clamp<int32_t>(params[PLUGIN_PARAM_DELAY], param_min[PLUGIN_PARAM_DELAY], param_max[PLUGIN_PARAM_DELAY]),
        params[PLUGIN_PARAM_THRESHOLD_GAIN], params[PLUGIN_PARAM_FEEDBACK],
        low16(params[PLUGIN_PARAM_REPLACEMENT_LEVEL] * 512), low16(low16(params[PLUGIN_PARAM_OFFSET] * 300) - 15000)};
}

constexpr int16_t threshold(const call_settings e, int16_t delayed) { return low16(e.threshold_gain * delayed); }

// A non-zero sample strictly inside its threshold, on the same side of zero,
// is replaced: a > 0 and a < t, or a < 0 and a > t. Both say that a lies
// strictly between 0 and t, whichever is larger, which takes a minimum, a
// maximum and two comparisons, all single vector instructions, and no branch.
// The upper bound is std::max of 16-bit values: written as a conditional,
// clang (for WebAssembly) sees that it is never negative, widens it as
// unsigned and compares in 32-bit lanes. GCC vectorises both alike.
constexpr bool inside(int16_t sample, int16_t threshold) {
    const int16_t low = threshold < 0 ? threshold : 0;
    const int16_t high = std::max<int16_t>(threshold, 0);
    return (sample > low) & (sample < high);
}

// The share of a processed sample fed back into the line: feedback x
// processed / 128, the product at full width and the shift rounding toward
// minus infinity, truncated to 16 bits. Two forms give the same bits for
// every pair of 16-bit values; cpu_dispatch.h says which target takes which.
//
// From the halves: bits 7 to 22 of the product, from its low and high halves,
// which a 16-bit multiply low and a 16-bit multiply high give directly.
constexpr int16_t feedback_share_from_halves(int16_t feedback, int16_t processed) {
    const auto low =
        static_cast<uint16_t>(uint32_t{static_cast<uint16_t>(feedback)} * static_cast<uint16_t>(processed));
    const auto high = static_cast<uint16_t>((int32_t{feedback} * processed) >> 16);
    return static_cast<int16_t>((low >> 7) | (high << 9));
}

// From bytes, with 16-bit multiplies low only. With f = fh x 256 + fl and
// p = ph x 256 + pl (fh, ph the signed high bytes, fl, pl the unsigned low
// ones),
//   (f x p) >> 7 = 2 x (f x ph + fh x pl) + ((fl x pl) >> 7),
// since f x ph x 256 and fh x pl x 256 are whole multiples of 128. Modulo
// 2^16 the first term needs only the low halves of its products, and
// fl x pl < 2^16 is exact, so every step fits a 16-bit lane. Within the
// feedback range fh is 0, but a host may pass any 16-bit value.
constexpr int16_t feedback_share_from_bytes(int16_t feedback, int16_t processed) {
    const auto f_low = static_cast<uint16_t>(feedback & 0xff), p_low = static_cast<uint16_t>(processed & 0xff);
    const auto f_high = static_cast<int16_t>(feedback >> 8), p_high = static_cast<int16_t>(processed >> 8);
    const auto cross = static_cast<uint16_t>(feedback * p_high + f_high * p_low);
    const auto low = static_cast<uint16_t>(static_cast<uint16_t>(f_low * p_low) >> 7);
    return static_cast<int16_t>(2 * cross + low);
}

constexpr int16_t feedback_share(const call_settings e, int16_t processed) {
    return target_multiplies_high_half ? feedback_share_from_halves(e.feedback, processed)
                                       : feedback_share_from_bytes(e.feedback, processed);
}

// What goes into the line: the input plus the feedback share.
constexpr int16_t line_input(const call_settings e, int16_t sample, int16_t processed) {
    return low16(sample + feedback_share(e, processed));
}

constexpr int16_t output(const call_settings e, int16_t processed) { return low16(processed + e.offset); }

// One sample through threshold, replacement, line input and offset.
struct sample_result {
    int16_t written; // into the line
    int16_t out;     // into the block
};

constexpr sample_result step(const call_settings e, int16_t sample, int16_t delayed) {
    const int16_t processed = inside(sample, threshold(e, delayed)) ? e.replacement : sample;
    return {line_input(e, sample, processed), output(e, processed)};
}

// The same result, with the line input selected from its two candidates
// rather than computed from the processed sample. That is more work, but it
// takes the multiply out of the loop-carried dependency chain from a delayed
// sample to the value written, which is what bounds paths that read what was
// written just before them.
constexpr sample_result step_from_candidates(const call_settings e, int16_t sample, int16_t delayed) {
    const bool replace = inside(sample, threshold(e, delayed));
    const int16_t kept = line_input(e, sample, sample);
    const int16_t replaced = line_input(e, sample, e.replacement);
    return {replace ? replaced : kept, output(e, replace ? e.replacement : sample)};
}

using step_fn = sample_result (*)(call_settings, int16_t, int16_t);

} // namespace
} // namespace quenvale::core
