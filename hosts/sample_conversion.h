// SPDX-License-Identifier: MIT
// The one conversion between floating-point audio and the core's 16-bit
// samples. The command and both plug-in adapters take it from here, so a float
// file and its 16-bit copy render alike in every host of ours.
//
//   to 16 bits:   round(x * 32768), halves away from zero, clamped to
//                 -32768..32767; NaN is silence. Doubles are rounded in double.
//   from 16 bits: x / 32768, exact in float.
//
// Written without branches or library calls (a truncation and a compare of the
// exact remainder instead of std::round), so that block loops over it vectorise.
// The clamps select by bit mask: GCC keeps a ?: between floats as a branch
// unless told FP exceptions do not matter (-fno-trapping-math), and a branch
// stops the loop vectorising.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quenvale {

namespace conversion_detail {

// `when` ? `chosen` : `otherwise`, by bit mask.
template <typename real> constexpr real select(bool when, real chosen, real otherwise) {
    using bits = std::conditional_t<sizeof(real) == 4, uint32_t, uint64_t>;
    const bits mask = bits(0) - bits(when);
    return std::bit_cast<real>(static_cast<bits>((std::bit_cast<bits>(chosen) & mask) |
                                                 (std::bit_cast<bits>(otherwise) & ~mask)));
}

} // namespace conversion_detail

template <typename real> constexpr int16_t to_sample(real x) {
    using conversion_detail::select;
    real scaled = x * real(32768); // exact: a power of two
    scaled = select(scaled < real(-32768), real(-32768), scaled);
    scaled = select(scaled > real(32767), real(32767), scaled);
    scaled = select(scaled != scaled, real(0), scaled); // NaN fails every comparison
    const auto whole = static_cast<int32_t>(scaled); // toward zero
    const real remainder = scaled - static_cast<real>(whole); // exact
    return static_cast<int16_t>(whole + (remainder >= real(0.5)) - (remainder <= real(-0.5)));
}

constexpr float to_float(int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }

// Interleaves two host channels into a 16-bit stereo block.
inline void samples_from_channels(const float *left, const float *right, int16_t *block, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        block[2 * i] = to_sample(left[i]);
        block[2 * i + 1] = to_sample(right[i]);
    }
}

// Splits a 16-bit stereo block into two host channels.
inline void channels_from_samples(const int16_t *block, float *left, float *right, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = to_float(block[2 * i]);
        right[i] = to_float(block[2 * i + 1]);
    }
}

// Converts `count` interleaved float or double samples, as a file holds them.
template <typename real> void samples_from_reals(const real *input, int16_t *samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = to_sample(input[i]);
}

} // namespace quenvale
