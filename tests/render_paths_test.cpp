// SPDX-License-Identifier: MIT
// White-box: each render path called directly, on the delays it serves, and
// held against the plain frame-by-frame model. The cases are built from the
// tuning constants (each boundary, one below and one above), at read and
// write positions that put the ring's end inside the block, and with the
// delay changed between two blocks, so that retuning moves them too. Also
// the choice of path against a literal table of what the tuning gives.
#include "delay_lines.h"
#include "frame_arithmetic.h"
#include "parameter_ranges.h"
#include "path_choice.h"
#include "path_chunks_avx512.h"
#include "path_frame_by_frame.h"
#include "path_rows.h"
#include "path_runs.h"
#include "path_spans.h"
#include "model_twin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace core = quenvale::core;
using path_fn = void (*)(core::call_settings, int16_t *, int32_t, core::open_line &, core::open_line &);

// A path with the delays it serves and the length it works in (a run, a row's
// capacity, a span); the block lengths are taken around multiples of it.
struct path_case {
    const char *name;
    path_fn render;
    std::vector<int32_t> delays;
    int32_t unit;
};

void PrintTo(const path_case &p, std::ostream *out) { *out << p.name; }

template <int32_t Capacity>
std::vector<int32_t> row_delays() {
    // The fewest frames a row of this capacity holds (the most spare lanes),
    // one more, and a full row.
    return {Capacity - core::row_capacity_step + 1, Capacity - core::row_capacity_step + 2, Capacity};
}

std::vector<path_case> paths() {
    using namespace core;
    std::vector<int32_t> spans;
    for (int32_t d = 1; d < spans_below_delay; ++d) spans.push_back(d);
    return {
        {"frame_by_frame", frame_by_frame, {1, spans_below_delay, wide_run_frames + 1, 90}, 1},
        {"spans", render_spans_for_delay, spans, span_frames},
        {"narrow runs",
         render_runs<narrow_run_frames, step_from_candidates>,
         {narrow_run_frames, narrow_run_frames + 1, wide_run_frames - 1, 2 * wide_run_frames, 90},
         narrow_run_frames},
        {"wide runs, candidates step",
         render_runs<wide_run_frames, step_from_candidates>,
         {wide_run_frames, wide_run_frames + 1, 2 * wide_run_frames - 1, 2 * wide_run_frames, 90},
         wide_run_frames},
        {"wide runs",
         render_runs<wide_run_frames, step>,
         {wide_run_frames, 2 * wide_run_frames - 1, 2 * wide_run_frames, 2 * wide_run_frames + 1, 90},
         wide_run_frames},
        {"rows of 2 steps", render_rows<2 * row_capacity_step>, row_delays<2 * row_capacity_step>(),
         2 * row_capacity_step},
        {"rows of 3 steps", render_rows<3 * row_capacity_step>, row_delays<3 * row_capacity_step>(),
         3 * row_capacity_step},
        {"rows of 4 steps", render_rows<4 * row_capacity_step>, row_delays<4 * row_capacity_step>(),
         4 * row_capacity_step},
        {"rows for any delay",
         render_rows_for_delay,
         {narrow_run_frames + 1, wide_run_frames - 1, wide_run_frames + 1, 2 * wide_run_frames - 1},
         wide_run_frames},
    };
}

// The paths only some targets have: the AVX-512 chunks, at every delay,
// since each delay is an instance of its own.
std::vector<path_case> target_paths() {
    std::vector<path_case> paths;
#if QUENVALE_HAS_AVX512_PATH
    std::vector<int32_t> every_delay;
    for (int32_t d = core::param_min[PLUGIN_PARAM_DELAY]; d <= core::param_max[PLUGIN_PARAM_DELAY]; ++d)
        every_delay.push_back(d);
    paths.push_back({"chunks", core::render_chunks_for_delay, every_delay, core::chunk_frames});
#endif
    return paths;
}

// Block lengths on, one below and one above each boundary of a path of this
// unit at this delay: also where a block's last span is longest.
std::vector<int32_t> lengths(int32_t unit, int32_t delay) {
    using core::span_frames;
    std::set<int32_t> at;
    for (const int32_t boundary :
         {1, unit, 2 * unit, 3 * unit + delay, span_frames + delay, core::first_decided_frames, core::rows_from_frames,
          core::spans_from_frames, core::last_span_frames, span_frames + core::last_span_frames})
        for (const int32_t n : {boundary - 1, boundary, boundary + 1})
            if (n >= 1) at.insert(n);
    at.insert(7 * unit + 3);
    return {at.begin(), at.end()};
}

// Read positions: the ring's start, its last slot, and ones that put the
// ring's end just before, at and after the write position's first wrap.
std::vector<int32_t> positions(int32_t delay, int32_t frames) {
    const int32_t ring = PLUGIN_RING_SIZE;
    std::set<int32_t> at{0, ring - 1, std::max(0, ring - frames / 2)};
    for (const int32_t before : {delay - 1, delay, delay + 1})
        if (before >= 1 && before <= ring) at.insert(ring - before);
    return {at.begin(), at.end()};
}

const parameter_ranges ranges = [] {
    parameter_ranges r;
    std::copy_n(core::param_min, PLUGIN_PARAM_COUNT, r.minimum.begin());
    std::copy_n(core::param_max, PLUGIN_PARAM_COUNT, r.maximum.begin());
    return r;
}();

// A path on the library's parts and one copy of the state, the model beside it.
struct path_beside_model {
    path_beside_model(std::mt19937 &rng, int32_t left_position, int32_t right_position)
        : left(random_line(rng)), right(random_line(rng)) {
        left[0] = static_cast<int16_t>(left_position);
        right[0] = static_cast<int16_t>(right_position);
        model = model_twin(left, right);
    }

    // Renders `in` at `params` through `path` and through the model; the
    // first difference, or empty.
    std::string render(path_fn path, const parameter_values &params, const sample_block &in) {
        sample_block out = in;
        const core::call_settings e = core::read_parameters(params.data());
        core::open_line l = core::read_positions(left.data(), e.delay), r = core::read_positions(right.data(), e.delay);
        path(e, out.data(), static_cast<int32_t>(in.size() / 2), l, r);
        core::store_read_position(left.data(), l);
        core::store_read_position(right.data(), r);
        model.set(params);
        return model.compare(in, out, left, right);
    }

    sample_block left, right;
    model_twin model{{}, {}};
};

class RenderPath : public testing::TestWithParam<path_case> {};

TEST_P(RenderPath, MatchesTheModelAtEveryBoundary) {
    const path_case &p = GetParam();
    std::mt19937 rng(7);
    for (const int32_t delay : p.delays) {
        for (const int32_t frames : lengths(p.unit, delay)) {
            // Both lines at each position, and each line at a position of its own.
            const std::vector<int32_t> at = positions(delay, frames);
            for (std::size_t k = 0; k < at.size(); ++k) {
                for (const int32_t right : {at[k], at[(k + 1) % at.size()]}) {
                    path_beside_model t(rng, at[k], right);
                    const parameter_values params = random_params(rng, ranges, static_cast<int16_t>(delay));
                    ASSERT_EQ(t.render(p.render, params, material(rng, 2 * std::size_t(frames))), "")
                        << p.name << ": delay " << delay << ", " << frames << " frames from positions " << at[k]
                        << " and " << right;
                }
            }
        }
    }
}

TEST_P(RenderPath, MatchesTheModelOnEveryTailWithRingEndsInside) {
    // Every block length up to two units and a span's reach past them, so
    // every tail a path has (pieces, last spans) comes
    // after whole units and alone; the left line's read end and the right
    // line's write end fall inside the block, where runs and rows split.
    const path_case &p = GetParam();
    std::mt19937 rng(13);
    const int32_t ring = PLUGIN_RING_SIZE;
    for (const int32_t delay : p.delays) {
        for (int32_t frames = 1; frames <= 2 * p.unit + core::spans_below_delay; ++frames) {
            const int32_t left = ring - std::max(1, frames / 2);
            const int32_t right = std::max(0, ring - delay - std::max(1, frames / 3));
            for (const auto &[l, r] : {std::pair{left, right}, std::pair{right, left}}) {
                path_beside_model t(rng, l, r);
                const parameter_values params = random_params(rng, ranges, static_cast<int16_t>(delay));
                ASSERT_EQ(t.render(p.render, params, material(rng, 2 * std::size_t(frames))), "")
                    << p.name << ": delay " << delay << ", " << frames << " frames from positions " << l << " and "
                    << r;
            }
        }
    }
}

TEST_P(RenderPath, CarriesTheLinesAcrossBlocksAndDelayChanges) {
    // Each block continues where the one before left the lines; the delay
    // moves to the path's next delay (and back) between blocks.
    const path_case &p = GetParam();
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < p.delays.size(); ++i) {
        const int32_t first = p.delays[i], second = p.delays[(i + 1) % p.delays.size()];
        path_beside_model t(rng, PLUGIN_RING_SIZE - 3 * p.unit, PLUGIN_RING_SIZE - 2 * p.unit);
        int block_index = 0;
        for (const int32_t delay : {first, first, second, first}) {
            for (const int32_t frames : {p.unit + 1, 2 * p.unit - 1}) {
                const parameter_values params = random_params(rng, ranges, static_cast<int16_t>(delay));
                ASSERT_EQ(t.render(p.render, params, material(rng, 2 * std::size_t(frames))), "")
                    << p.name << ": block " << block_index << " at delay " << delay << ", " << frames << " frames";
                ++block_index;
            }
        }
    }
}

// Quiet material (5) at gain 1 against a loud replacement level: a quiet
// sample two lanes of `delay` after another quiet one is inside the threshold
// only if that one was replaced, so each decision is the one before it, along
// chains as long as the block; a loud sample (30000) starts a chain of
// replacements, a negative one (-5) a chain of kept samples. Sparse spikes
// give chains of hundreds of lanes, none give chains from the lines' seed to
// the block's end, so every step of a path's decision recurrence is used.
sample_block long_chains(std::mt19937 &rng, std::size_t n, int spikes_per_thousand) {
    std::uniform_int_distribution<int> per_mille(0, 999), sign(0, 1);
    sample_block block(n, 5);
    for (auto &s : block)
        if (per_mille(rng) < spikes_per_thousand) s = sign(rng) != 0 ? int16_t{30000} : int16_t{-5};
    return block;
}

TEST_P(RenderPath, FollowsLongDecisionChains) {
    const path_case &p = GetParam();
    std::mt19937 rng(13);
    for (const int32_t delay : p.delays) {
        for (const int16_t feedback : {0, 64, 127}) {
            for (const int spikes : {0, 3, 40}) {
                path_beside_model t(rng, random_position(rng), random_position(rng));
                const parameter_values params = {static_cast<int16_t>(delay), 1, 40, feedback, 50};
                const int32_t frame_count = 4 * p.unit + 3 * delay + 7;
                const auto frames = static_cast<std::size_t>(frame_count);
                ASSERT_EQ(t.render(p.render, params, long_chains(rng, 2 * frames, spikes)), "")
                    << p.name << ": delay " << delay << ", feedback " << feedback << ", " << spikes
                    << " spikes in 1000 samples";
            }
        }
    }
}

std::string path_name(const testing::TestParamInfo<path_case> &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Each, RenderPath, testing::ValuesIn(paths()), path_name);
INSTANTIATE_TEST_SUITE_P(ThisTarget, RenderPath, testing::ValuesIn(target_paths()), path_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RenderPath);

// Which target this build of the paths serves, said in every run's output.
TEST(Target, SaysWhichTargetThisRunExercises) {
    const char *name = core::built_target == core::vector_target::avx512 ? "AVX-512 (F, BW, VL)"
                       : core::built_target == core::vector_target::avx2 ? "AVX2"
                                                                         : "the baseline (SSE2 on x86-64)";
#if defined(QUENVALE_AVX512_EMULATED)
    const char *how = ", its intrinsics emulated by SIMDe";
#else
    const char *how = ", run natively";
#endif
    std::cout << "render paths built for " << name << how << "; target-only paths: " << target_paths().size() << "\n";
    RecordProperty("target", name);
    EXPECT_EQ(target_paths().empty(), core::built_target != core::vector_target::avx512);
}

#if QUENVALE_HAS_AVX512_PATH
// The chunks path with every parameter an arbitrary 16-bit value (hosts may
// pass any), at random lengths and positions, several blocks in a row.
TEST(ChunksPath, MatchesTheModelOnAnySixteenBitParameters) {
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> any(INT16_MIN, INT16_MAX), length(1, 300), position(0, PLUGIN_RING_SIZE - 1);
    for (int32_t delay = core::param_min[PLUGIN_PARAM_DELAY]; delay <= core::param_max[PLUGIN_PARAM_DELAY]; ++delay) {
        path_beside_model t(rng, position(rng), position(rng));
        for (int block = 0; block < 6; ++block) {
            parameter_values params;
            for (auto &p : params) p = static_cast<int16_t>(any(rng));
            params[PLUGIN_PARAM_DELAY] = static_cast<int16_t>(delay);
            const auto frames = static_cast<std::size_t>(length(rng));
            ASSERT_EQ(t.render(core::render_chunks_for_delay, params, material(rng, 2 * frames)), "")
                << "delay " << delay << ", block " << block << " of " << frames << " frames";
        }
    }
}

// Blocks longer than the ring, which the chunks' stores go round twice, at
// the delays either side of each change of how a chunk reads earlier lanes.
TEST(ChunksPath, MatchesTheModelOnBlocksLongerThanTheRing) {
    std::mt19937 rng(29);
    for (const int32_t delay : {1, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 90}) {
        path_beside_model t(rng, PLUGIN_RING_SIZE - 5, PLUGIN_RING_SIZE - 40);
        const parameter_values params = random_params(rng, ranges, static_cast<int16_t>(delay));
        ASSERT_EQ(t.render(core::render_chunks_for_delay, params, material(rng, 2 * std::size_t{6007})), "")
            << "delay " << delay;
    }
}

// The plain map's inside test in vector registers (saturating differences)
// against the scalar definition, on every sample against the thresholds
// where the differences saturate or change sign (both ends of the range, and
// around zero) and a spread of the others.
TEST(ChunksPath, InsideTestInVectorsIsTheScalarOne) {
    constexpr int32_t lanes = 32;
    std::set<int32_t> thresholds;
    for (int32_t t = INT16_MIN; t <= INT16_MAX; t += 97) thresholds.insert(t);
    for (int32_t d = 0; d < 200; ++d) thresholds.insert({INT16_MIN + d, d - 100, INT16_MAX - d});
    std::vector<int16_t> samples(65536), expected(65536), got(65536);
    for (int32_t i = 0; i < 65536; ++i) samples[static_cast<std::size_t>(i)] = static_cast<int16_t>(INT16_MIN + i);
    for (const int32_t t : thresholds) {
        const auto threshold = static_cast<int16_t>(t);
        for (std::size_t i = 0; i < samples.size(); ++i)
            expected[i] = core::inside(samples[i], threshold) ? int16_t{-1} : int16_t{0};
        const __m512i broadcast = _mm512_set1_epi16(threshold);
        for (std::size_t i = 0; i < samples.size(); i += lanes)
            _mm512_storeu_si512(got.data() + i, core::inside_vector(_mm512_loadu_si512(samples.data() + i), broadcast));
        ASSERT_EQ(got, expected) << "threshold " << t;
    }
}
#endif

// What the tuning gives, written out: a retuning changes this table on purpose.
struct choice_case {
    int32_t delay, frames, vector_registers;
    core::render_path path;
};

TEST(PathChoice, LiteralTable) {
    using enum core::render_path;
    const choice_case cases[] = {
        {1, 1, 16, frame_by_frame},
        {7, 5, 16, frame_by_frame},
        {1, 6, 16, spans},
        {7, 1 << 20, 16, spans},
        {8, 64, 16, narrow_runs_candidates_step},
        {9, 1, 16, rows},
        {15, 64, 16, rows},
        {16, 4096, 16, wide_runs_candidates_step},
        {17, 511, 16, wide_runs_candidates_step},
        {17, 512, 16, rows},
        {24, 512, 16, rows},
        {31, 511, 16, wide_runs_candidates_step},
        {31, 4096, 16, rows},
        {32, 1, 16, wide_runs},
        {90, 1 << 20, 16, wide_runs},
        // Eight vector registers: no rows, no plain step.
        {7, 64, 8, spans},
        {8, 64, 8, narrow_runs_candidates_step},
        {9, 4096, 8, narrow_runs_candidates_step},
        {15, 4096, 8, narrow_runs_candidates_step},
        {16, 64, 8, wide_runs_candidates_step},
        {31, 4096, 8, wide_runs_candidates_step},
        {90, 4096, 8, wide_runs_candidates_step},
    };
    for (const choice_case &c : cases)
        EXPECT_EQ(core::choose_path(c.delay, c.frames, c.vector_registers), c.path)
            << "delay " << c.delay << ", " << c.frames << " frames, " << c.vector_registers << " registers";
}

// Both forms of the feedback share against the full-width product (hosts may
// pass any feedback): the WebAssembly module takes one form, the other builds
// the other. Every value of each operand meets every high byte of the other
// with the low bytes at the edges of the byte products.
TEST(FeedbackShare, BothFormsGiveTheFullWidthProduct) {
    std::vector<int16_t> edges;
    for (int32_t high = -128; high < 128; ++high)
        for (const int32_t low : {0, 1, 2, 127, 128, 129, 254, 255})
            edges.push_back(static_cast<int16_t>(high * 256 + low));
    for (int32_t every = INT16_MIN; every <= INT16_MAX; ++every) {
        int32_t halves_wrong = 0, bytes_wrong = 0;
        for (const int16_t edge : edges) {
            for (const auto &[f, p] :
                 {std::pair{static_cast<int16_t>(every), edge}, std::pair{edge, static_cast<int16_t>(every)}}) {
                const auto expected = static_cast<int16_t>((int32_t{f} * p) >> 7);
                halves_wrong += core::feedback_share_from_halves(f, p) != expected;
                bytes_wrong += core::feedback_share_from_bytes(f, p) != expected;
            }
        }
        ASSERT_EQ(halves_wrong, 0) << "from the halves, " << every << " against the edge values";
        ASSERT_EQ(bytes_wrong, 0) << "from bytes, " << every << " against the edge values";
    }
}

TEST(PathChoice, RowCapacities) {
    const std::pair<int32_t, int32_t> cases[] = {{9, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}, {31, 32}};
    for (const auto &[delay, capacity] : cases) EXPECT_EQ(core::row_capacity(delay), capacity) << "delay " << delay;
}

} // namespace
