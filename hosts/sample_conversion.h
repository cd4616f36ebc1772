// SPDX-License-Identifier: MIT
// The one conversion between floating-point audio and the core's 16-bit
// samples. The command and both plug-in adapters take it from here, so a float
// file and its 16-bit copy render alike in every host of ours.
//
//   to 16 bits:   round(x * 32768), halves away from zero, clamped to
//                 -32768..32767; NaN is silence. Doubles are rounded in double.
//   from 16 bits: x / 32768, exact in float.
//
// Written for block loops the compiler vectorises: no branches, no library
// calls, and no ?: between floating-point values (GCC keeps those as branches
// unless told that FP exceptions do not matter). The clamps work on the bit
// pattern of x, each a single integer minimum: as a signed integer the
// pattern orders the positive values as numbers and puts every negative one
// below them, as an unsigned integer it orders the negative values by
// magnitude and puts every positive one below them. A frame's two samples
// travel as one 32-bit word, which spares the vector code its 16-bit packing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quenvale {

namespace conversion_detail {

template <typename real>
struct bits_of;
template <>
struct bits_of<float> {
    using type = int32_t;
    using unsigned_type = uint32_t;
    static constexpr type sign = INT32_MIN;
    static constexpr type infinity = 0x7F800000;
    static constexpr float below_half = 0.49999997f; // the float just under 0.5
};
template <>
struct bits_of<double> {
    using type = int64_t;
    using unsigned_type = uint64_t;
    static constexpr type sign = INT64_MIN;
    static constexpr type infinity = 0x7FF0000000000000;
    static constexpr double below_half = 0.49999999999999994; // the double just under 0.5
};

// The sample as a 32-bit integer, before it is narrowed to 16 bits.
template <typename real>
constexpr int32_t to_wide_sample(real x) {
    using traits = bits_of<real>;
    using bits = typename traits::type;
    using unsigned_bits = typename traits::unsigned_type;
    // The clamps' bounds: the largest value that rounds to 32767 stands for
    // every value above it, -1 for every value below.
    constexpr bits top = std::bit_cast<bits>(real(32767) / real(32768));
    constexpr unsigned_bits bottom = std::bit_cast<unsigned_bits>(real(-1));
    const bits pattern = std::bit_cast<bits>(x);
    // NaN becomes 0. Masked after the minimum, so that AVX-512 takes both as
    // one masked minimum.
    const bits finite = -static_cast<bits>((pattern & ~traits::sign) <= traits::infinity);
    const bits below_top = (pattern < top ? pattern : top) & finite;
    const auto unsigned_below_top = static_cast<unsigned_bits>(below_top);
    const auto clamped = std::bit_cast<bits>(unsigned_below_top < bottom ? unsigned_below_top : bottom);
    // x * 32768 now lies in -32768..32767, exactly, so a fused multiply-add
    // gives the same sum. Adding the value just under a half, with x's sign,
    // and truncating rounds halves away from zero, exactly: no sum in this
    // range rounds across an integer or out of the 16-bit range.
    const real scaled = std::bit_cast<real>(clamped) * real(32768);
    const real nudge = std::bit_cast<real>((clamped & traits::sign) | std::bit_cast<bits>(traits::below_half));
    return static_cast<int32_t>(scaled + nudge);
}

} // namespace conversion_detail

template <typename real>
constexpr int16_t to_sample(real x) {
    return static_cast<int16_t>(conversion_detail::to_wide_sample(x));
}

constexpr float to_float(int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }

// Interleaves two host channels into a 16-bit stereo block.
inline void samples_from_channels(const float *left, const float *right, int16_t *block, std::size_t frames) {
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t i = 0; i < frames; ++i) {
            const uint32_t frame = (static_cast<uint32_t>(conversion_detail::to_wide_sample(left[i])) & 0xFFFFu) |
                                   (static_cast<uint32_t>(conversion_detail::to_wide_sample(right[i])) << 16);
            std::memcpy(block + 2 * i, &frame, sizeof frame);
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            block[2 * i] = to_sample(left[i]);
            block[2 * i + 1] = to_sample(right[i]);
        }
    }
}

// Splits a 16-bit stereo block into two host channels.
inline void channels_from_samples(const int16_t *block, float *left, float *right, std::size_t frames) {
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t i = 0; i < frames; ++i) {
            uint32_t frame;
            std::memcpy(&frame, block + 2 * i, sizeof frame);
            // Each half, moved or masked into the top of the word, is its
            // sample times 2^16 with its sign: converted and scaled by 2^-31,
            // exactly, it is the sample / 32768, with no shift back down.
            left[i] = static_cast<float>(static_cast<int32_t>(frame << 16)) * 0x1p-31f;
            right[i] = static_cast<float>(static_cast<int32_t>(frame & 0xFFFF0000u)) * 0x1p-31f;
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = to_float(block[2 * i]);
            right[i] = to_float(block[2 * i + 1]);
        }
    }
}

// Converts `count` interleaved float or double samples, as a file holds them.
template <typename real>
void samples_from_reals(const real *input, int16_t *samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = to_sample(input[i]);
}

} // namespace quenvale
