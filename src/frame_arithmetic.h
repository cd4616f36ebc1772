// SPDX-License-Identifier: MIT
// The parameters of one call and the arithmetic of one frame: threshold,
// replacement, line input and output offset. Every render path computes its
// samples with these functions and no others, so the formulas live here once.
//
// Part of the library's one source unit (see README.md beside this file); all
// of it has internal linkage, so that the compiler may inline and specialise
// freely.
#pragma once

#include "quenvale.h"

#include <algorithm>
#include <cstdint>

namespace quenvale::core {
namespace {

constexpr int16_t param_min[PLUGIN_PARAM_COUNT] = {1, 0, 0, 0, 0};
constexpr int16_t param_max[PLUGIN_PARAM_COUNT] = {90, 100, 100, 127, 100};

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

// Reads the five parameters, once per block. The delay is clamped into its
// range because it places the write position in the ring.
effect read_parameters(const int16_t *params) {
    return {std::clamp<int32_t>(params[PLUGIN_PARAM_DELAY], param_min[PLUGIN_PARAM_DELAY],
                                param_max[PLUGIN_PARAM_DELAY]),
            params[PLUGIN_PARAM_THRESHOLD_GAIN], params[PLUGIN_PARAM_FEEDBACK],
            low16(params[PLUGIN_PARAM_REPLACEMENT_LEVEL] * 512),
            low16(low16(params[PLUGIN_PARAM_OFFSET] * 300) - 15000)};
}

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

// The share of a processed sample fed back into the line: feedback x
// processed / 128, the product at full width and the shift rounding toward
// minus infinity. Bits 7 to 22 of the product are taken from its low and high
// halves, which vector units multiply out directly (a 16-bit multiply low and
// high).
constexpr int16_t feedback_share(const effect e, int16_t processed) {
    const auto low =
        static_cast<uint16_t>(uint32_t{static_cast<uint16_t>(e.feedback)} * static_cast<uint16_t>(processed));
    const auto high = static_cast<uint16_t>((int32_t{e.feedback} * processed) >> 16);
    return static_cast<int16_t>((low >> 7) | (high << 9));
}

// What goes into the line: the input plus the feedback share.
constexpr int16_t line_input(const effect e, int16_t sample, int16_t processed) {
    return low16(sample + feedback_share(e, processed));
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

// The same result, with the line input selected from its two candidates
// rather than computed from the processed sample. That is more work, but it
// takes the multiply out of the loop-carried dependency chain from a delayed
// sample to the value written, which is what bounds paths that read what was
// written just before them.
constexpr sample_result step_short_path(const effect e, int16_t sample, int16_t delayed) {
    const bool replace = inside(sample, threshold(e, delayed));
    const int16_t kept = line_input(e, sample, sample);
    const int16_t replaced = line_input(e, sample, e.replacement);
    return {replace ? replaced : kept, output(e, replace ? e.replacement : sample)};
}

using step_fn = sample_result (*)(effect, int16_t, int16_t);

} // namespace
} // namespace quenvale::core
