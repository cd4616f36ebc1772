// SPDX-License-Identifier: MIT
// The LV2 `enabled` port: at 0 the input passes through bit for bit and the
// delay lines are left as they were.
#include "adapter_fixture.h"
#include "stereo_signal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

const ParamValues params = {4, 2, 8, 100, 55};

std::vector<int16_t> concat(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    std::vector<int16_t> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Lv2Bypass, PassesTheInputThroughUnchanged) {
    Lv2Instance adapter;
    set_controls(adapter, params);
    adapter.set_enabled(0.0f);
    StereoFloats input = to_floats(stereo_signal(700, 21));
    // Not even a NaN's payload or a value beyond full scale is touched.
    input.left[10] = std::numeric_limits<float>::quiet_NaN();
    input.right[11] = -3.5f;
    input.left[12] = std::numeric_limits<float>::denorm_min();

    const StereoFloats output = run_once(adapter, input);
    EXPECT_TRUE(same_bits(output.left, input.left));
    EXPECT_TRUE(same_bits(output.right, input.right));
}

TEST(Lv2Bypass, WorksInPlace) {
    Lv2Instance adapter;
    adapter.set_enabled(0.0f);
    const StereoFloats input = to_floats(stereo_signal(300, 4));
    StereoFloats shared = input;
    adapter.run({shared.left.data(), shared.right.data(), shared.left.data(), shared.right.data()}, 300);
    EXPECT_TRUE(same_bits(shared.left, input.left));
    EXPECT_TRUE(same_bits(shared.right, input.right));
}

// Blocks run while bypassed leave no trace: the processed blocks on either
// side join up as if rendered in one go.
TEST(Lv2Bypass, LeavesTheDelayLinesAlone) {
    Lv2Instance adapter;
    set_controls(adapter, params);
    const std::vector<int16_t> before = stereo_signal(333, 1);
    const std::vector<int16_t> bypassed = stereo_signal(500, 2);
    const std::vector<int16_t> after = stereo_signal(444, 3);

    const std::vector<int16_t> first = to_interleaved(run_once(adapter, to_floats(before)));
    adapter.set_enabled(0.0f);
    run_once(adapter, to_floats(bypassed));
    adapter.set_enabled(1.0f);
    const std::vector<int16_t> second = to_interleaved(run_once(adapter, to_floats(after)));

    EXPECT_EQ(concat(first, second), core_render(params, concat(before, after)));
}

struct EnabledCase {
    float value;
    bool processes;
};

void PrintTo(const EnabledCase &c, std::ostream *out) { *out << "enabled " << c.value; }

class Lv2Enabled : public testing::TestWithParam<EnabledCase> {};

// lv2:toggled: above zero is on. NaN states nothing, so the default, on, holds.
TEST_P(Lv2Enabled, ProcessesOnlyWhenOn) {
    Lv2Instance adapter;
    set_controls(adapter, params);
    adapter.set_enabled(GetParam().value);
    const std::vector<int16_t> samples = stereo_signal(200, 8);
    const std::vector<int16_t> output = to_interleaved(run_once(adapter, to_floats(samples)));
    EXPECT_EQ(output, GetParam().processes ? core_render(params, samples) : samples);
}

INSTANTIATE_TEST_SUITE_P(Values, Lv2Enabled,
                         testing::Values(EnabledCase{1.0f, true}, EnabledCase{0.0f, false}, EnabledCase{-0.0f, false},
                                         EnabledCase{0.5f, true}, EnabledCase{-1.0f, false},
                                         EnabledCase{1e-40f, true}, EnabledCase{1e30f, true},
                                         EnabledCase{-std::numeric_limits<float>::infinity(), false},
                                         EnabledCase{std::numeric_limits<float>::quiet_NaN(), true}),
                         [](const auto &info) {
                             return std::to_string(info.index) + (info.param.processes ? "_processes" : "_bypasses");
                         });

} // namespace
