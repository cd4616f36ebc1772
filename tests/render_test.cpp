// SPDX-License-Identifier: MIT
// The processing path: thresholds, replacement, feedback, offset and their wraps.
#include "test_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

TEST(Render, WorkedExample) {
    test_host host({.delay = 1, .threshold_gain = 2, .replacement_level = 10, .feedback = 64, .offset = 60});
    host.left_slot(0) = 600;
    host.right_slot(0) = -300;

    EXPECT_EQ(host.render({1000, -500, 0, 20000}), (sample_block{8120, 8120, 3000, 23000}));
    EXPECT_EQ(host.left_slot(1), 3560);
    EXPECT_EQ(host.right_slot(1), 2060);
    EXPECT_EQ(host.left_slot(2), 0);
    EXPECT_EQ(host.right_slot(2), 30000);
    EXPECT_EQ(host.left[0], 2);
    EXPECT_EQ(host.right[0], 2);
    EXPECT_TRUE(host.intact());
}

// One frame through fresh lines whose slot 0 holds the delayed samples.
struct frame_case {
    const char *name;
    host_params params;
    int16_t delayed_left, delayed_right;
    int16_t in_left, in_right;
    int16_t out_left, out_right;
    int16_t written_left, written_right;
};

void PrintTo(const frame_case &c, std::ostream *out) { *out << c.name; }

class OneFrame : public testing::TestWithParam<frame_case> {};

TEST_P(OneFrame, OutputAndLineInput) {
    const frame_case &c = GetParam();
    test_host host(c.params);
    host.left_slot(0) = c.delayed_left;
    host.right_slot(0) = c.delayed_right;
    const int write = c.params.delay;

    EXPECT_EQ(host.render({c.in_left, c.in_right}), (sample_block{c.out_left, c.out_right}));
    EXPECT_EQ(host.left_slot(write), c.written_left);
    EXPECT_EQ(host.right_slot(write), c.written_right);
    EXPECT_TRUE(host.intact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Render, OneFrame, testing::Values(
    // 100 x 400 wraps to -25536, so a positive sample is never replaced; 100 x -400
    // wraps to +25536, so 20000 is replaced although the delayed sample was negative.
    frame_case{"ThresholdWrap", {1, 100, 10, 0, 50}, 400, -400, 20000, 20000, 20000, 5120, 20000, 20000},
    // 32256 + 15000 wraps to -18280.
    frame_case{"OutputWrap", {1, 2, 63, 0, 100}, 1000, 1000, 500, 1999, -18280, -18280, 500, 1999},
    // Replacement levels from 64 up are negative.
    frame_case{"NegativeReplacement", {1, 1, 64, 0, 50}, -1000, 1000, -100, 999, -32768, -32768, -100, 999},
    frame_case{"LevelHundred", {1, 1, 100, 127, 50}, -1000, -1000, -100, -999, -14336, -14336, -14324, -15223},
    // Equal to the threshold, or zero, passes unchanged; negative inside negative is replaced.
    frame_case{"EqualAndZeroPass", {1, 2, 10, 0, 50}, 500, 0, 1000, 0, 1000, 0, 1000, 0},
    frame_case{"NegativeInside", {1, 3, 10, 0, 50}, -500, -500, -1499, -1500, 5120, -1500, -1499, -1500},
    // Opposite sides of zero never replace.
    frame_case{"OppositeSides", {1, 100, 10, 0, 50}, 100, -100, -5, 5, -5, 5, -5, 5},
    // Line input uses the incoming sample plus feedback of the processed one.
    frame_case{"FeedbackOfReplacement", {1, 2, 10, 64, 50}, 600, 600, 100, 1300, 5120, 1300, 2660, 1950},
    // 32767 + (127 x 32767 >> 7) wraps to -258.
    frame_case{"LineInputWrap", {1, 0, 0, 127, 50}, 0, 0, 32767, -32768, 32767, -32768, -258, 256},
    // Offset 0 subtracts 15000, 100 adds 15000, both wrapping.
    frame_case{"OffsetLow", {1, 0, 0, 0, 0}, 0, 0, -20000, 100, 30536, -14900, -20000, 100},
    frame_case{"OffsetHigh", {1, 0, 0, 0, 100}, 0, 0, 20000, -100, -30536, 14900, 20000, -100},
    // The arithmetic shift rounds toward minus infinity.
    frame_case{"ShiftMinusOne", {1, 0, 0, 1, 50}, 0, 0, -1, -129, -1, -129, -2, -131},
    frame_case{"ShiftPositive", {1, 0, 0, 1, 50}, 0, 0, 127, 128, 127, 128, 127, 129},
    // Out-of-table gains and levels still wrap predictably.
    frame_case{"WildParameters", {1, -32768, 32767, -32768, 32767}, 1, 1, 5, -5, -15295, -15812, -1275, -5}),
    [](const testing::TestParamInfo<frame_case> &info) { return std::string(info.param.name); });
// clang-format on

TEST(Render, ZeroGainPassesInputThrough) {
    test_host host({.delay = 3, .threshold_gain = 0, .replacement_level = 10, .feedback = 0, .offset = 50});
    sample_block in;
    for (int i = 0; i < 200; ++i) in.push_back(static_cast<int16_t>(i * 331 - 32768));
    EXPECT_EQ(host.render(in), in);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(host.left_slot(i + 3), in[2 * i]);
        EXPECT_EQ(host.right_slot(i + 3), in[2 * i + 1]);
    }
    EXPECT_TRUE(host.intact());
}

TEST(Render, ParameterChangesTakeEffectFromTheNextBlock) {
    // A block rendered with different parameters sees them only from its start.
    test_host host({.delay = 2, .threshold_gain = 2, .replacement_level = 10, .feedback = 64, .offset = 50});
    const sample_block first = host.render({1000, 1000, 1000, 1000, 1000, 1000});
    host.set({.delay = 2, .threshold_gain = 0, .replacement_level = 0, .feedback = 0, .offset = 51});
    const sample_block second = host.render({1000, 1000});
    EXPECT_EQ(first, (sample_block{1000, 1000, 1000, 1000, 5120, 5120}));
    EXPECT_EQ(second, (sample_block{1300, 1300}));
}

} // namespace
