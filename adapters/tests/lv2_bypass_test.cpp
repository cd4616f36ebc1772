// SPDX-License-Identifier: MIT
// The LV2 `enabled` port: at 0 the input passes through bit for bit and the
// delay lines are left as they were; a change crossfades.
#include "adapter_fixture.h"
#include "bypass_fade.h"
#include "sample_conversion.h"
#include "stereo_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using quenvale::to_float;

const parameter_values params = {4, 2, 8, 100, 55};

std::vector<int16_t> concat(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    std::vector<int16_t> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Lv2Bypass, PassesTheInputThroughUnchanged) {
    lv2_driver adapter;
    set_controls(adapter, params);
    adapter.set_enabled(0.0f);
    stereo_floats input = to_floats(stereo_signal(700, 21));
    // Not even a NaN's payload or a value beyond full scale is touched.
    input.left[10] = std::numeric_limits<float>::quiet_NaN();
    input.right[11] = -3.5f;
    input.left[12] = std::numeric_limits<float>::denorm_min();

    const stereo_floats output = run_once(adapter, input);
    EXPECT_TRUE(same_bits(output.left, input.left));
    EXPECT_TRUE(same_bits(output.right, input.right));
}

TEST(Lv2Bypass, WorksInPlace) {
    lv2_driver adapter;
    adapter.set_enabled(0.0f);
    const stereo_floats input = to_floats(stereo_signal(300, 4));
    stereo_floats shared = input;
    adapter.run({shared.left.data(), shared.right.data(), shared.left.data(), shared.right.data()}, 300);
    EXPECT_TRUE(same_bits(shared.left, input.left));
    EXPECT_TRUE(same_bits(shared.right, input.right));
}

// One stretch of input played with `enabled` at one value.
struct input_stretch {
    std::vector<int16_t> samples;
    bool enabled;
};

// Plays the stretches one after another through one instance, each in calls
// of at most `call_frames` frames.
std::vector<stereo_floats> play(lv2_driver &adapter, const std::vector<input_stretch> &stretches,
                                uint32_t call_frames) {
    std::vector<stereo_floats> outputs;
    for (const input_stretch &stretch : stretches) {
        adapter.set_enabled(stretch.enabled ? 1.0f : 0.0f);
        std::vector<uint32_t> calls;
        for (std::size_t left = stretch.samples.size() / 2; left > 0; left -= calls.back())
            calls.push_back(static_cast<uint32_t>(std::min<std::size_t>(left, call_frames)));
        outputs.push_back(run_in_calls(adapter, to_floats(stretch.samples), calls));
    }
    return outputs;
}

std::vector<int16_t> frames_from(const std::vector<int16_t> &samples, std::size_t first, std::size_t count) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(2 * first),
            samples.begin() + static_cast<std::ptrdiff_t>(2 * (first + count))};
}

stereo_floats frames_from(const stereo_floats &floats, std::size_t first) {
    const auto from = static_cast<std::ptrdiff_t>(first);
    return {{floats.left.begin() + from, floats.left.end()}, {floats.right.begin() + from, floats.right.end()}};
}

constexpr uint32_t fade = quenvale::adapter::fade_frames;

class Lv2Crossfade : public testing::TestWithParam<uint32_t> {};

// Outside the fades the output is exactly the effect or exactly the input.
// The effect runs through the fade out and then leaves the lines alone, so
// after the fade in it goes on as if the bypassed rest had never been there.
TEST_P(Lv2Crossfade, OutsideTheFadesIsTheEffectOrTheInput) {
    lv2_driver adapter;
    set_controls(adapter, params);
    const std::vector<int16_t> before = stereo_signal(333, 1);
    const std::vector<int16_t> bypassed = stereo_signal(500, 2);
    const std::vector<int16_t> after = stereo_signal(444, 3);
    const std::vector<stereo_floats> out =
        play(adapter, {{before, true}, {bypassed, false}, {after, true}}, GetParam());

    EXPECT_EQ(to_interleaved(out[0]), core_render(params, before)) << "no fade at the start";
    const stereo_floats dry = frames_from(to_floats(bypassed), fade);
    const stereo_floats passed = frames_from(out[1], fade);
    EXPECT_TRUE(same_bits(passed.left, dry.left) && same_bits(passed.right, dry.right));

    const std::vector<int16_t> effect_input = concat(concat(before, frames_from(bypassed, 0, fade)), after);
    const std::vector<int16_t> effect = core_render(params, effect_input);
    EXPECT_EQ(to_interleaved(frames_from(out[2], fade)), frames_from(effect, 333 + 2 * fade, 444 - fade));
}

// A sine through an effect that only shifts it by a constant offset: a hard
// switch would jump by the whole offset, the crossfade moves by no more than
// the signal itself does plus a 1/fade share of the offset per frame.
TEST_P(Lv2Crossfade, BoundsTheStepBetweenNeighbouringSamples) {
    const parameter_values shift = {20, 0, 8, 32, 60}; // gain 0: nothing is replaced
    const float offset = (60 * 300 - 15000) / 32768.0f;
    lv2_driver adapter;
    set_controls(adapter, shift);
    std::vector<int16_t> sine(2 * 1800);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        const std::size_t frame = i / 2; // both channels alike
        sine[i] = static_cast<int16_t>(std::lround(16000 * std::sin(0.0157 * static_cast<double>(frame))));
    }
    const std::vector<input_stretch> stretches = {
        {frames_from(sine, 0, 600), true}, {frames_from(sine, 600, 600), false}, {frames_from(sine, 1200, 600), true}};

    std::vector<float> left;
    for (const stereo_floats &out : play(adapter, stretches, GetParam()))
        left.insert(left.end(), out.left.begin(), out.left.end());
    float largest_input_step = 0.0f, largest_step = 0.0f;
    for (std::size_t i = 1; i < left.size(); ++i) {
        largest_input_step = std::max(largest_input_step, std::fabs(to_float(sine[2 * i]) - to_float(sine[2 * i - 2])));
        largest_step = std::max(largest_step, std::fabs(left[i] - left[i - 1]));
    }
    const float bound = largest_input_step + offset / fade + 1e-6f;
    ASSERT_GT(offset, 4 * bound) << "the fixture would not tell a fade from a switch";
    EXPECT_LE(largest_step, bound);
}

INSTANTIATE_TEST_SUITE_P(CallSizes, Lv2Crossfade, testing::Values(1u, 37u, 256u, 2000u),
                         [](const auto &info) { return "calls_of_" + std::to_string(info.param); });

// Activation starts where `enabled` stands, without a fade.
TEST(Lv2Bypass, NoFadeAfterActivation) {
    lv2_driver adapter;
    set_controls(adapter, params);
    const std::vector<int16_t> samples = stereo_signal(300, 5);
    run_once(adapter, to_floats(samples));
    adapter.set_enabled(0.0f);
    adapter.reactivate();
    const stereo_floats input = to_floats(samples);
    const stereo_floats output = run_once(adapter, input);
    EXPECT_TRUE(same_bits(output.left, input.left) && same_bits(output.right, input.right));
    adapter.set_enabled(1.0f);
    adapter.reactivate();
    EXPECT_EQ(to_interleaved(run_once(adapter, input)), core_render(params, samples));
}

struct enabled_case {
    float value;
    bool processes;
};

void PrintTo(const enabled_case &c, std::ostream *out) { *out << "enabled " << c.value; }

class Lv2Enabled : public testing::TestWithParam<enabled_case> {};

// Above zero is on, as for a toggle. NaN states nothing, so the default, on, holds.
TEST_P(Lv2Enabled, ProcessesOnlyWhenOn) {
    lv2_driver adapter;
    set_controls(adapter, params);
    adapter.set_enabled(GetParam().value);
    const std::vector<int16_t> samples = stereo_signal(200, 8);
    const std::vector<int16_t> output = to_interleaved(run_once(adapter, to_floats(samples)));
    EXPECT_EQ(output, GetParam().processes ? core_render(params, samples) : samples);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Lv2Enabled,
    testing::Values(enabled_case{1.0f, true}, enabled_case{0.0f, false}, enabled_case{-0.0f, false},
                    enabled_case{0.5f, true}, enabled_case{-1.0f, false}, enabled_case{1e-40f, true},
                    enabled_case{1e30f, true}, enabled_case{-std::numeric_limits<float>::infinity(), false},
                    enabled_case{std::numeric_limits<float>::quiet_NaN(), true}),
    [](const auto &info) { return std::to_string(info.index) + (info.param.processes ? "_processes" : "_bypasses"); });

} // namespace
