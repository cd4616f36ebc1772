// SPDX-License-Identifier: MIT
// Which blocks are processed and which are silenced, and exactly how much.
#include "test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs one block for each combination of format, mute, force and frame count, and works out
// beforehand how many elements the render may touch. Processed elements must gain 300, silenced
// ones must be 0 and those behind them must keep the filler. The positions must advance only when
// the block was processed. Two further tests pin down the rounding of the silence count and the
// silence path's independence from parameters and lines.
struct sample_format {
    uint8_t bits;
    uint8_t channels;
};

struct gate_case {
    sample_format format;
    uint8_t mute;
    uint8_t force;
    int32_t frames;
};

// Every field goes into the name because GoogleTest needs the names to be unique, as in
// 16bit2ch_mute0_force0_minus3frames.
std::string name(const testing::TestParamInfo<gate_case> &info) {
    const gate_case &c = info.param;
    return std::to_string(c.format.bits) + "bit" + std::to_string(c.format.channels) + "ch" + "_mute" +
           std::to_string(c.mute) + "_force" + std::to_string(c.force) + "_" + (c.frames < 0 ? "minus" : "") +
           std::to_string(std::abs(c.frames)) + "frames";
}

void PrintTo(const gate_case &c, std::ostream *out) {
    *out << int{c.format.bits} << "-bit " << int{c.format.channels} << "-channel, mute " << int{c.mute} << ", force "
         << int{c.force} << ", " << c.frames << " frames";
}

class Gate : public testing::TestWithParam<gate_case> {};

// Not zero, so an untouched 1234, a processed 1534 and a silenced 0 cannot be mistaken for each
// other.
constexpr int16_t filler = 1234;
constexpr int32_t position = 17;

TEST_P(Gate, ProcessesOrSilencesExactlyTheRightElements) {
    const gate_case &c = GetParam();
    // Offset 51 adds 300 to every processed sample and nothing else changes it.
    test_host host({.delay = 4, .threshold_gain = 0, .replacement_level = 0, .feedback = 0, .offset = 51});
    host.set_flags(c.mute, c.force);
    host.left[0] = position;
    host.right[0] = position;
    const auto left_before = host.left.contents();
    const auto right_before = host.right.contents();

    // Any nonzero force wins over both the mute flag and the format.
    const bool processed = c.force != 0 || (c.format.bits == 16 && c.format.channels == 2 && c.mute == 0);
    // Silence is counted in 16-bit elements: 24-bit stereo with 6 frames gives 24 * 6 * 2 / 16 =
    // 18. A negative frame count gives a negative result, which the next line raises to 0.
    const int64_t silenced = int64_t{c.format.bits} * c.frames * c.format.channels / 16;
    // A processed block counts two elements a frame whatever its format, so forced 8-bit mono with
    // 6 frames touches 12, where silence would clear 3.
    const int64_t touched = processed ? int64_t{std::max(c.frames, 0)} * 2 : std::max<int64_t>(silenced, 0);
    // Extra elements behind the touched ones make a count that is slightly too large visible as a
    // changed filler.
    const std::size_t slack = 37;
    guarded_buffer<int16_t> block(static_cast<std::size_t>(touched) + slack, filler);

    host.render(block, c.frames, c.format.channels, c.format.bits);

    for (std::size_t i = 0; i < block.size(); ++i) {
        const int16_t expected = static_cast<int64_t>(i) >= touched ? filler : processed ? filler + 300 : 0;
        ASSERT_EQ(block[i], expected) << "element " << i;
    }
    if (processed) {
        const int32_t frames = std::max(c.frames, 0);
        EXPECT_EQ(host.left[0], (position + frames) % PLUGIN_RING_SIZE);
        EXPECT_EQ(host.right[0], (position + frames) % PLUGIN_RING_SIZE);
    } else {
        // The compared contents include element 0, so a silenced block must not move the position
        // either.
        EXPECT_EQ(host.left.contents(), left_before);
        EXPECT_EQ(host.right.contents(), right_before);
    }
    EXPECT_TRUE(host.intact());
}

std::vector<gate_case> gate_cases() {
    // Only the first format is processed without force. Zero bits or channels make the silence
    // count 0, and 255 is the largest value a uint8_t holds.
    const sample_format formats[] = {{16, 2}, {8, 1},  {16, 1}, {8, 2},  {24, 2},
                                     {32, 2}, {16, 6}, {0, 2},  {16, 0}, {255, 255}};
    const int32_t frame_counts[] = {6, 1, 0, -3};
    std::vector<gate_case> cases;
    for (const sample_format &format : formats)
        for (uint8_t mute : {0, 1, 255})
            for (uint8_t force : {0, 1, 128})
                for (int32_t frames : frame_counts) cases.push_back({format, mute, force, frames});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Render, Gate, testing::ValuesIn(gate_cases()), name);

TEST(Gate, SilenceCountTruncatesTowardZero) {
    // 8-bit mono, 6 frames: 48 bits are three 16-bit elements; 5 frames: 40 bits, two.
    for (const auto &[frames, zeroed] : {std::pair{6, 3}, std::pair{5, 2}, std::pair{1, 0}, std::pair{-7, 0}}) {
        test_host host;
        guarded_buffer<int16_t> block(8, filler);
        host.render(block, frames, 1, 8);
        const auto contents = block.contents();
        // The count and the check below together prove that the zeros are exactly the leading
        // elements.
        EXPECT_EQ(std::count(contents.begin(), contents.end(), 0), zeroed) << frames << " frames";
        EXPECT_TRUE(std::all_of(contents.begin() + zeroed, contents.end(), [](int16_t s) { return s == filler; }));
    }
}

TEST(Gate, SilenceNeedsNoParametersOrLines) {
    // The silence path reads neither: null addresses must not be touched.
    test_host host;
    // Working on a copy leaves the host's own record with its valid addresses.
    plugin_record record = host.record[0];
    record.params = nullptr;
    record.left_line = nullptr;
    record.right_line = nullptr;
    record.mute = 1;
    guarded_buffer<int16_t> block(8, filler);
    // Four frames of 16-bit stereo cover all eight elements of the block.
    library_under_test().render(&record, block.data(), 4, 0, 2, 16);
    EXPECT_EQ(block.contents(), std::vector<int16_t>(8, 0));
}

} // namespace
