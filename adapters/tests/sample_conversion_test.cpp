// SPDX-License-Identifier: MIT
// The block conversions the adapters run on every call, against a plain
// statement of the rule: round(x * 32768) halves away from zero, clamped, NaN
// as 0, doubles rounded in double; x / 32768 back.
#include "sample_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

template <typename real>
int16_t rule(real x) {
    if (std::isnan(x)) return 0;
    return static_cast<int16_t>(std::clamp(std::round(static_cast<double>(x) * 32768.0), -32768.0, 32767.0));
}

// Runs float bit patterns through the block loop as the adapters call it, a
// block at a time, and counts the ones that break the rule.
class pattern_checker {
public:
    void add(uint32_t bits) {
        pending_.push_back(std::bit_cast<float>(bits));
        if (pending_.size() == 2 * frames) flush();
    }
    uint64_t wrong() {
        flush();
        return wrong_;
    }
    uint32_t first_wrong() const { return first_wrong_; }

private:
    static constexpr std::size_t frames = 4096;
    void flush() {
        if (pending_.size() % 2 != 0) pending_.push_back(0.0f);
        const std::size_t count = pending_.size() / 2;
        std::vector<int16_t> block(2 * count);
        quenvale::samples_from_channels(pending_.data(), pending_.data() + count, block.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            check(pending_[i], block[2 * i]);
            check(pending_[count + i], block[2 * i + 1]);
        }
        pending_.clear();
    }
    void check(float value, int16_t got) {
        if (got != rule(value) && wrong_++ == 0) first_wrong_ = std::bit_cast<uint32_t>(value);
    }
    std::vector<float> pending_;
    uint64_t wrong_ = 0;
    uint32_t first_wrong_ = 0;
};

// Every float of magnitude 2^-16 to just past 1, where rounding decides the
// result, both signs; below it every value is 0 and above it every value
// clamps, so there a spread of patterns across the whole space stands in,
// NaNs and infinities among them.
TEST(SampleConversion, FloatsThroughTheBlockLoop) {
    pattern_checker checker;
    for (const uint32_t sign : {0u, 0x80000000u})
        for (uint32_t magnitude = 0x37800000u; magnitude <= 0x3F800400u; ++magnitude) checker.add(sign | magnitude);
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 65521) checker.add(static_cast<uint32_t>(bits));
    for (const uint32_t special : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFFFFFFFu, 0x7F800001u, 0x00000001u})
        checker.add(special);
    EXPECT_EQ(checker.wrong(), 0u) << "first at bits 0x" << std::hex << checker.first_wrong() << " ("
                                   << std::bit_cast<float>(checker.first_wrong()) << ")";
}

// Every 16-bit sample goes to a float and back unchanged, through both loops.
TEST(SampleConversion, EverySampleRoundTrips) {
    std::vector<int16_t> samples(65536);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i - 32768);
    std::vector<float> left(samples.size() / 2), right(samples.size() / 2);
    quenvale::channels_from_samples(samples.data(), left.data(), right.data(), left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], samples[2 * i] / 32768.0f);
        ASSERT_EQ(right[i], samples[2 * i + 1] / 32768.0f);
    }
    std::vector<int16_t> back(samples.size());
    quenvale::samples_from_channels(left.data(), right.data(), back.data(), left.size());
    EXPECT_EQ(back, samples);
}

// Doubles are rounded in double: the values next to each rounding edge, where
// a detour through float would round the other way, and a spread of others.
TEST(SampleConversion, DoublesRoundInDouble) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  2.0,
                                  -2.0,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min()};
    for (int edge = -65537; edge <= 65537; edge += 97) {
        const double at = edge / 65536.0; // a half step of 1/32768
        values.insert(values.end(), {at, std::nextafter(at, -2.0), std::nextafter(at, 2.0)});
    }
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> spread(-1.2, 1.2);
    for (int i = 0; i < 100000; ++i) values.push_back(spread(random));
    std::vector<int16_t> samples(values.size());
    quenvale::samples_from_reals(values.data(), samples.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(samples[i], rule(values[i])) << values[i];
}

} // namespace
