// SPDX-License-Identifier: MIT
// Delay-line positions, wrap-around, block boundaries and the clamping of
// out-of-range host values.
#include "test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds stereo blocks through a test_host and compares the output, ring slots and positions with
// values worked out by hand, or with a second host that must end alike. Element 0 of a line holds
// the read position, and ring slot s lies in element s + 1. A frame reads at the position and
// writes delay slots further on, both wrapping at 3000. Starting lines and positions are set
// before rendering, because a render moves the position on by its frame count.
sample_block constant_block(int frames, int16_t value) {
    return sample_block(static_cast<std::size_t>(frames) * 2, value);
}

TEST(DelayLine, SixthFrameReadsWhatTheFirstWrote) {
    // Gain 2: a frame is replaced only once it reads back a 1000 written earlier.
    test_host host({.delay = 5, .threshold_gain = 2, .replacement_level = 10, .feedback = 0, .offset = 50});
    const sample_block out = host.render(constant_block(7, 1000));
    EXPECT_EQ(out, (sample_block{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 5120, 5120, 5120, 5120}));
    // The seven frames write slots 5 to 11. All hold the input 1000, even the last two, whose
    // output became 5120, so with feedback 0 the replacement does not enter the line.
    for (int slot = 5; slot < 12; ++slot) EXPECT_EQ(host.left_slot(slot), 1000) << slot;
    EXPECT_EQ(host.left[0], 7);
    EXPECT_TRUE(host.intact());
}

TEST(DelayLine, LastSlotIsUsedAndPositionsWrap) {
    test_host host({.delay = 90, .threshold_gain = 2, .replacement_level = 10, .feedback = 0, .offset = 50});
    host.left[0] = 2999;
    host.right[0] = 2999;
    host.left[3000] = 600; // ring slot 2999
    // Only the left line holds a 600 at the slot being read, so only the left sample is replaced;
    // the right one reads 0 and passes unchanged.
    EXPECT_EQ(host.render({1000, 1000}), (sample_block{5120, 1000}));
    EXPECT_EQ(host.left[90], 1000); // write position 2999 + 90 - 3000 = slot 89
    EXPECT_EQ(host.right[90], 1000);
    EXPECT_EQ(host.left[0], 0);
    EXPECT_EQ(host.right[0], 0);
    EXPECT_TRUE(host.intact());
}

TEST(DelayLine, ReadAndWritePositionsWrapWithinABlock) {
    test_host host({.delay = 90, .threshold_gain = 0, .replacement_level = 0, .feedback = 0, .offset = 50});
    host.left[0] = 2995;
    host.right[0] = 2995;
    sample_block in;
    // Rising values on the left and their negatives on the right make a swapped channel or a frame
    // out of order show up in the slots.
    for (int16_t i = 1; i <= 10; ++i) in.insert(in.end(), {i, static_cast<int16_t>(-i)});
    host.render(in);
    // Reads run over slots 2995 to 2999 and then 0 to 4. The first write lands at 2995 + 90 - 3000
    // = 85, the last at 94.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(host.left_slot(85 + i), i + 1);
        EXPECT_EQ(host.right_slot(85 + i), -(i + 1));
    }
    EXPECT_EQ(host.left[0], 5);
    EXPECT_TRUE(host.intact());
}

TEST(DelayLine, EmptyOrNegativeBlocksChangeNothing) {
    // The smallest int32_t is spelled as a subtraction because 2147483648 does not fit in an int,
    // and the list needs one common type.
    for (int32_t frames : {0, -1, -2147483647 - 1}) {
        test_host host({.delay = 33, .threshold_gain = 7, .replacement_level = 10, .feedback = 99, .offset = 0});
        host.left[0] = 1234;
        host.right[0] = 2999;
        // Each slot holds its own number, so a stray write or a shifted line would differ from the
        // copy taken below.
        for (int slot = 0; slot < PLUGIN_RING_SIZE; ++slot) host.left_slot(slot) = static_cast<int16_t>(slot);
        const auto left_before = host.left.contents();
        const auto right_before = host.right.contents();
        guarded_buffer<int16_t> block(4, 777);
        host.render(block, frames, 2, 16);
        EXPECT_EQ(block.contents(), sample_block(4, 777)) << frames;
        EXPECT_EQ(host.left.contents(), left_before) << frames;
        EXPECT_EQ(host.right.contents(), right_before) << frames;
        EXPECT_TRUE(host.intact());
    }
}

TEST(DelayLine, TwoBlocksEqualOne) {
    std::mt19937 rng(7);
    // The cut falls after ten frames. Delays 1 and 7 read back samples written within the same
    // half, 10 makes the second half read exactly what the first wrote, and 90 reads nothing
    // written in this test.
    for (int16_t delay : {1, 7, 10, 90}) {
        const host_params params{
            .delay = delay, .threshold_gain = 3, .replacement_level = 40, .feedback = 100, .offset = 20};
        test_host whole(params), split(params);
        fill_lines(whole, rng);
        // The contents include element 0, so both hosts also start from the same position.
        split.left.assign(whole.left.contents());
        split.right.assign(whole.right.contents());
        const sample_block in = noise(rng, 40);

        const sample_block out = whole.render(in);
        sample_block parts = split.render(sample_block(in.begin(), in.begin() + 20));
        const sample_block second = split.render(sample_block(in.begin() + 20, in.end()));
        parts.insert(parts.end(), second.begin(), second.end());

        EXPECT_EQ(parts, out) << "delay " << delay;
        EXPECT_EQ(split.left.contents(), whole.left.contents()) << "delay " << delay;
        EXPECT_EQ(split.right.contents(), whole.right.contents()) << "delay " << delay;
    }
}

TEST(DelayLine, DelayChangeMovesOnlyTheWritePosition) {
    test_host host({.delay = 10, .threshold_gain = 0, .replacement_level = 0, .feedback = 0, .offset = 50});
    host.render(constant_block(5, 1)); // reads 0..4, writes slots 10..14
    host.set({.delay = 3, .threshold_gain = 0, .replacement_level = 0, .feedback = 0, .offset = 50});
    host.render(constant_block(2, 2)); // reads 5..6, writes slots 8..9
    EXPECT_EQ(host.left[0], 7);
    for (int slot = 8; slot <= 9; ++slot) EXPECT_EQ(host.left_slot(slot), 2) << slot;
    for (int slot = 10; slot <= 14; ++slot) EXPECT_EQ(host.left_slot(slot), 1) << slot;
    // The second block starts writing at 5 + 3 = 8, so slot 7 was never written.
    EXPECT_EQ(host.left_slot(7), 0);
}

// Out-of-range host values behave exactly like the nearest value in range.
struct clamp_case {
    int16_t delay, position;
    int16_t clamped_delay, clamped_position;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// clamp_case; without it a failure would print raw bytes.
void PrintTo(const clamp_case &c, std::ostream *out) { *out << "delay " << c.delay << ", position " << c.position; }

class Clamping : public testing::TestWithParam<clamp_case> {};

TEST_P(Clamping, BehavesLikeTheNearestValidValue) {
    const clamp_case &c = GetParam();
    // Each case seeds from its own values, and a negative sum such as -5 * 31 + 5 = -150 converts
    // to unsigned by well-defined wrapping.
    std::mt19937 rng(static_cast<unsigned>(c.delay * 31 + c.position));
    const host_params given{
        .delay = c.delay, .threshold_gain = 5, .replacement_level = 70, .feedback = 90, .offset = 10};
    host_params valid = given;
    valid.delay = c.clamped_delay;
    test_host host(given), expected(valid);
    fill_lines(host, rng);
    expected.left.assign(host.left.contents());
    expected.right.assign(host.right.contents());
    // The positions are set after the lines are copied, since assign would overwrite element 0
    // with the copied one.
    host.left[0] = c.position;
    host.right[0] = c.position;
    expected.left[0] = c.clamped_position;
    expected.right[0] = c.clamped_position;

    // 3100 frames are more than one trip round the 3000 slots, so the reads pass over the whole
    // ring and meet samples written in this block.
    const sample_block in = noise(rng, 2 * 3100);
    EXPECT_EQ(host.render(in), expected.render(in));
    EXPECT_EQ(host.left.contents(), expected.left.contents());
    EXPECT_EQ(host.right.contents(), expected.right.contents());
    EXPECT_GE(host.left[0], 0);
    EXPECT_LE(host.left[0], PLUGIN_RING_SIZE - 1);
    EXPECT_TRUE(host.intact());
}

INSTANTIATE_TEST_SUITE_P(DelayLine, Clamping,
                         testing::Values(clamp_case{0, 5, 1, 5}, clamp_case{-5, 5, 1, 5}, clamp_case{-32768, 0, 1, 0},
                                         clamp_case{91, 2999, 90, 2999}, clamp_case{32767, 2990, 90, 2990},
                                         clamp_case{45, -1, 45, 0}, clamp_case{45, -32768, 45, 0},
                                         clamp_case{90, 3000, 90, 2999}, clamp_case{1, 32767, 1, 2999},
                                         clamp_case{200, 20000, 90, 2999}),
                         [](const testing::TestParamInfo<clamp_case> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the sign is spelled out: -5 becomes minus5.
                             const auto text = [](int v) {
                                 return (v < 0 ? "minus" : "") + std::to_string(std::abs(v));
                             };
                             return "delay_" + text(info.param.delay) + "_position_" + text(info.param.position);
                         });

} // namespace
