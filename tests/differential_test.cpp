// SPDX-License-Identifier: MIT
// The library's render against the frame-by-frame reference model on many
// random cases: every delay, block lengths on and around every internal run
// and span boundary, positions near the ring's end, sequences of blocks with
// parameter changes between them, and host values outside their ranges. Every
// output sample, every ring slot and both positions must agree.
#include "test_host.h"
#include "path_choice.h"
#include "model_twin.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const parameter_ranges &ranges() {
    static const parameter_ranges r = library_under_test().ranges();
    return r;
}

// The library behind a guarded host, and the model beside it.
struct host_beside_model {
    explicit host_beside_model(std::mt19937 &rng) {
        host.left.assign(random_line(rng));
        host.right.assign(random_line(rng));
        model = model_twin(host.left.contents(), host.right.contents());
    }

    void set(const parameter_values &p) {
        host.set(p);
        model.set(p);
    }

    void set_positions(int16_t left, int16_t right) {
        host.left[0] = left;
        host.right[0] = right;
        model.set_positions(left, right);
    }

    // The first difference from the model, or a touched guard zone or record; empty when none.
    std::string render(const sample_block &in) {
        const sample_block out = host.render(in);
        std::string d = model.compare(in, out, host.left.contents(), host.right.contents());
        if (d.empty() && !host.intact()) d = "a guard zone or the record changed";
        return d;
    }

    test_host host;
    model_twin model{{}, {}};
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

// sample_block lengths at the paths' boundaries: runs, rows, spans and the length
// from which rows take over.
std::vector<int> boundary_lengths() {
    using namespace core;
    std::vector<int> lengths = around({0, narrow_run_frames, wide_run_frames, 2 * wide_run_frames,
                                       3 * row_capacity_step, 4 * row_capacity_step, first_decided_frames,
                                       spans_from_frames, span_frames, span_frames + spans_below_delay, 2 * span_frames,
                                       2 * span_frames + spans_below_delay, rows_from_frames, 2 * rows_from_frames});
    lengths.insert(lengths.end(), {3, 5, 47, 70, 100, 135, 257});
    return lengths;
}

// Delays at the paths' boundaries, one below and one above.
std::vector<int16_t> boundary_delays() {
    using namespace core;
    std::vector<int16_t> delays;
    for (const int d : around({1, spans_below_delay, narrow_run_frames, wide_run_frames, 2 * row_capacity_step,
                               3 * row_capacity_step, 2 * wide_run_frames, 64, 90}))
        if (d >= 1 && d <= 90) delays.push_back(static_cast<int16_t>(d));
    return delays;
}

std::string describe(const parameter_values &p, std::size_t frames) {
    return "delay " + std::to_string(p[PLUGIN_PARAM_DELAY]) + " gain " +
           std::to_string(p[PLUGIN_PARAM_THRESHOLD_GAIN]) + " level " +
           std::to_string(p[PLUGIN_PARAM_REPLACEMENT_LEVEL]) + " feedback " + std::to_string(p[PLUGIN_PARAM_FEEDBACK]) +
           " offset " + std::to_string(p[PLUGIN_PARAM_OFFSET]) + ", " + std::to_string(frames) + " frames";
}

TEST(Differential, EveryDelayAndBlockLength) {
    std::mt19937 rng(2024);
    const std::vector<int> lengths = boundary_lengths();
    for (int delay = ranges().minimum[PLUGIN_PARAM_DELAY]; delay <= ranges().maximum[PLUGIN_PARAM_DELAY]; ++delay) {
        for (const int frames : lengths) {
            host_beside_model twins(rng);
            const parameter_values p = random_params(rng, ranges(), static_cast<int16_t>(delay));
            twins.set(p);
            ASSERT_EQ(twins.render(material(rng, 2 * static_cast<std::size_t>(frames))), "") << describe(p, frames);
        }
    }
}

TEST(Differential, BlockSequencesWithParameterChanges) {
    std::mt19937 rng(99);
    for (int sequence = 0; sequence < 150; ++sequence) {
        host_beside_model twins(rng);
        parameter_values p = random_params(rng, ranges());
        const int blocks = uniform(rng, 2, 8);
        for (int block = 0; block < blocks; ++block) {
            // Sometimes only the other parameters change, sometimes the delay too.
            p = uniform(rng, 0, 1) ? random_params(rng, ranges(), p[PLUGIN_PARAM_DELAY]) : random_params(rng, ranges());
            twins.set(p);
            const std::size_t frames = uniform(rng, 0, 9) ? uniform(rng, 0, 600) : uniform(rng, 2990, 7000);
            ASSERT_EQ(twins.render(material(rng, 2 * frames)), "")
                << "sequence " << sequence << " block " << block << ": " << describe(p, frames);
        }
    }
}

TEST(Differential, ValuesOutsideTheirRanges) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        host_beside_model twins(rng);
        const auto anything = [&rng] { return uniform(rng, -32768, 32767); };
        parameter_values p{};
        for (auto &value : p) value = anything();
        twins.set(p);
        const int16_t left = anything(), right = anything();
        twins.set_positions(left, right);
        const std::size_t frames = uniform(rng, 0, 400);
        ASSERT_EQ(twins.render(material(rng, 2 * frames)), "") << "round " << round << ": " << describe(p, frames);
    }
}

TEST(Differential, LongBlocksWrapTheRingsManyTimes) {
    std::mt19937 rng(31);
    for (const int16_t delay : boundary_delays()) {
        host_beside_model twins(rng);
        const parameter_values p = random_params(rng, ranges(), delay);
        twins.set(p);
        ASSERT_EQ(twins.render(material(rng, 2 * 20011)), "") << describe(p, 20011);
    }
}

TEST(Differential, OneLineSharedByBothChannels) {
    // Not a valid host, but the result must still be the frame-by-frame one.
    std::mt19937 rng(17);
    for (const int16_t delay : {1, 5, 16, 90}) {
        sample_block library_line = random_line(rng);
        sample_block model_line = library_line;
        const parameter_values params = random_params(rng, ranges(), delay);
        plugin_record library{}, model{};
        library.params = model.params = params.data();
        library.left_line = library.right_line = library_line.data();
        model.left_line = model.right_line = model_line.data();

        const sample_block in = material(rng, 2 * 500);
        sample_block out = in, expected = in;
        library_under_test().render(&library, out.data(), 500, 0, 2, 16);
        reference::render(model, expected.data(), 500, 2, 16);
        EXPECT_EQ(difference("output", out, expected), "") << describe(params, 500);
        EXPECT_EQ(difference("line", library_line, model_line), "") << describe(params, 500);
    }
}

} // namespace
