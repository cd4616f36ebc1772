// SPDX-License-Identifier: MIT
// The library's render against the frame-by-frame reference model on many
// random cases: every delay, block lengths on and around every internal run
// and window boundary, positions near the ring's end, sequences of blocks with
// parameter changes between them, and host values outside their ranges. Every
// output sample, every ring slot and both positions must agree.
#include "host.h"
#include "path_choice.h"
#include "random_material.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using sample_block = std::vector<int16_t>;

struct parameter_limits {
    std::array<int16_t, PLUGIN_PARAM_COUNT> min{}, max{};
};

const parameter_limits &ranges() {
    static const parameter_limits r = [] {
        parameter_limits read;
        plugin().minmax(read.min.data(), read.max.data());
        return read;
    }();
    return r;
}

int16_t uniform(std::mt19937 &rng, int lo, int hi) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
}

int16_t in_range(std::mt19937 &rng, int index) { return uniform(rng, ranges().min[index], ranges().max[index]); }

host_params random_params(std::mt19937 &rng, int16_t delay) {
    return {delay, in_range(rng, PLUGIN_PARAM_THRESHOLD_GAIN), in_range(rng, PLUGIN_PARAM_REPLACEMENT_LEVEL),
            in_range(rng, PLUGIN_PARAM_FEEDBACK), in_range(rng, PLUGIN_PARAM_OFFSET)};
}

host_params random_params(std::mt19937 &rng) { return random_params(rng, in_range(rng, PLUGIN_PARAM_DELAY)); }

// Audio of several characters: loud noise decides replacements almost at
// random, quiet material against small gains makes each decision hang on the
// ones before it, and sparse, constant and extreme blocks hit zero and the
// wrap-around edges.
sample_block signal(std::mt19937 &rng, std::size_t samples) {
    sample_block block = noise(rng, samples);
    switch (uniform(rng, 0, 4)) {
    case 0: break;
    case 1: {
        const int16_t amplitude = uniform(rng, 1, 4000);
        for (auto &s : block) s = static_cast<int16_t>(s % amplitude);
        break;
    }
    case 2:
        for (auto &s : block)
            if (uniform(rng, 0, 3) != 0) s = 0;
        break;
    case 3: std::fill(block.begin(), block.end(), uniform(rng, -32768, 32767)); break;
    default:
        for (auto &s : block) s = std::array<int16_t, 5>{-32768, -1, 0, 1, 32767}[uniform(rng, 0, 4)];
        break;
    }
    return block;
}

// A read position anywhere, or within one block of the ring's end.
int16_t random_position(std::mt19937 &rng) {
    return uniform(rng, 0, 1) ? uniform(rng, 0, PLUGIN_RING_SIZE - 1)
                              : uniform(rng, PLUGIN_RING_SIZE - 100, PLUGIN_RING_SIZE - 1);
}

testing::AssertionResult same(const char *what, const sample_block &library, const sample_block &model) {
    if (library.size() != model.size())
        return testing::AssertionFailure() << what << ": " << library.size() << " vs " << model.size() << " elements";
    const auto diff = std::mismatch(library.begin(), library.end(), model.begin());
    if (diff.first == library.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << what << " element " << (diff.first - library.begin()) << ": library "
                                       << *diff.first << ", model " << *diff.second;
}

// The library behind a guarded host and the model on copies of the same
// state, rendering the same blocks.
class twin_renders {
public:
    explicit twin_renders(std::mt19937 &rng) {
        fill_lines(host_, rng);
        host_.left[0] = random_position(rng);
        host_.right[0] = random_position(rng);
        left_ = host_.left.contents();
        right_ = host_.right.contents();
        record_.params = params_.data();
        record_.left_line = left_.data();
        record_.right_line = right_.data();
    }

    // Parameters for the following blocks, as the host writes them.
    void set(const host_params &p) {
        host_.set(p);
        params_ = {p.delay, p.threshold_gain, p.replacement_level, p.feedback, p.offset};
    }

    // Read positions written straight into both copies, valid or not.
    void set_positions(int16_t left, int16_t right) {
        host_.left[0] = left_[0] = left;
        host_.right[0] = right_[0] = right;
    }

    testing::AssertionResult render(const sample_block &in) {
        sample_block expected = in;
        reference::render(record_, expected.data(), static_cast<int32_t>(in.size() / 2), 2, 16);
        const sample_block out = host_.render(in);
        if (auto r = same("output", out, expected); !r) return r;
        if (auto r = same("left line", host_.left.contents(), left_); !r) return r;
        if (auto r = same("right line", host_.right.contents(), right_); !r) return r;
        if (!host_.intact()) return testing::AssertionFailure() << "a guard zone or the record changed";
        return testing::AssertionSuccess();
    }

private:
    test_host host_;
    std::array<int16_t, PLUGIN_PARAM_COUNT> params_{};
    sample_block left_, right_;
    plugin_record record_{};
};

namespace core = quenvale::core;

// Each boundary of the render's paths, one below and one above.
std::vector<int> around(std::initializer_list<int> boundaries) {
    std::set<int> at;
    for (const int boundary : boundaries)
        for (const int n : {boundary - 1, boundary, boundary + 1})
            if (n >= 0) at.insert(n);
    return {at.begin(), at.end()};
}

// sample_block lengths at the paths' boundaries: runs, rows, windows and the length
// from which rows take over.
std::vector<int> boundary_lengths() {
    using namespace core;
    std::vector<int> lengths =
        around({0, short_run_frames, long_run_frames, 2 * long_run_frames, 3 * row_capacity_step, 4 * row_capacity_step,
                first_decided_frames, window_frames, window_frames + windows_below_delay, 2 * window_frames,
                2 * window_frames + windows_below_delay, rows_from_frames, 2 * rows_from_frames});
    lengths.insert(lengths.end(), {3, 5, 47, 70, 100, 135, 257});
    return lengths;
}

// Delays at the paths' boundaries, one below and one above.
std::vector<int16_t> boundary_delays() {
    using namespace core;
    std::vector<int16_t> delays;
    for (const int d : around({1, windows_below_delay, short_run_frames, long_run_frames, 2 * row_capacity_step,
                               3 * row_capacity_step, 2 * long_run_frames, 64, 90}))
        if (d >= 1 && d <= 90) delays.push_back(static_cast<int16_t>(d));
    return delays;
}

std::string describe(const host_params &p, std::size_t frames) {
    return "delay " + std::to_string(p.delay) + " gain " + std::to_string(p.threshold_gain) + " level " +
           std::to_string(p.replacement_level) + " feedback " + std::to_string(p.feedback) + " offset " +
           std::to_string(p.offset) + ", " + std::to_string(frames) + " frames";
}

TEST(Differential, EveryDelayAndBlockLength) {
    std::mt19937 rng(2024);
    const std::vector<int> lengths = boundary_lengths();
    for (int delay = ranges().min[PLUGIN_PARAM_DELAY]; delay <= ranges().max[PLUGIN_PARAM_DELAY]; ++delay) {
        for (const int frames : lengths) {
            twin_renders twins(rng);
            const host_params p = random_params(rng, static_cast<int16_t>(delay));
            twins.set(p);
            ASSERT_TRUE(twins.render(signal(rng, 2 * static_cast<std::size_t>(frames)))) << describe(p, frames);
        }
    }
}

TEST(Differential, BlockSequencesWithParameterChanges) {
    std::mt19937 rng(99);
    for (int sequence = 0; sequence < 150; ++sequence) {
        twin_renders twins(rng);
        host_params p = random_params(rng);
        const int blocks = uniform(rng, 2, 8);
        for (int block = 0; block < blocks; ++block) {
            // Sometimes only the other parameters change, sometimes the delay too.
            p = uniform(rng, 0, 1) ? random_params(rng, p.delay) : random_params(rng);
            twins.set(p);
            const std::size_t frames = uniform(rng, 0, 9) ? uniform(rng, 0, 600) : uniform(rng, 2990, 7000);
            ASSERT_TRUE(twins.render(signal(rng, 2 * frames)))
                << "sequence " << sequence << " block " << block << ": " << describe(p, frames);
        }
    }
}

TEST(Differential, ValuesOutsideTheirRanges) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        twin_renders twins(rng);
        const auto anything = [&rng] { return uniform(rng, -32768, 32767); };
        const host_params p{anything(), anything(), anything(), anything(), anything()};
        twins.set(p);
        twins.set_positions(anything(), anything());
        const std::size_t frames = uniform(rng, 0, 400);
        ASSERT_TRUE(twins.render(signal(rng, 2 * frames))) << "round " << round << ": " << describe(p, frames);
    }
}

TEST(Differential, LongBlocksWrapTheRingsManyTimes) {
    std::mt19937 rng(31);
    for (const int16_t delay : boundary_delays()) {
        twin_renders twins(rng);
        const host_params p = random_params(rng, delay);
        twins.set(p);
        ASSERT_TRUE(twins.render(signal(rng, 2 * 20011))) << describe(p, 20011);
    }
}

TEST(Differential, OneLineSharedByBothChannels) {
    // Not a valid host, but the result must still be the frame-by-frame one.
    std::mt19937 rng(17);
    for (const int16_t delay : {1, 5, 16, 90}) {
        sample_block library_line = noise(rng, PLUGIN_LINE_LENGTH);
        library_line[0] = random_position(rng);
        sample_block model_line = library_line;
        const host_params p = random_params(rng, delay);
        const std::array<int16_t, PLUGIN_PARAM_COUNT> params{p.delay, p.threshold_gain, p.replacement_level, p.feedback,
                                                             p.offset};
        plugin_record library{}, model{};
        library.params = model.params = params.data();
        library.left_line = library.right_line = library_line.data();
        model.left_line = model.right_line = model_line.data();

        const sample_block in = signal(rng, 2 * 500);
        sample_block out = in, expected = in;
        plugin().render(&library, out.data(), 500, 0, 2, 16);
        reference::render(model, expected.data(), 500, 2, 16);
        EXPECT_TRUE(same("output", out, expected)) << describe(p, 500);
        EXPECT_TRUE(same("line", library_line, model_line)) << describe(p, 500);
    }
}

} // namespace
