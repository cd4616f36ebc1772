// SPDX-License-Identifier: MIT
// The VST3 bypass against the LV2 plug-in's, which shares its crossfade: the
// same frames in, the same bits out.
#include "adapter_fixture.h"
#include "stereo_signal.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vst3_test;

constexpr ParamID bypass_id = PLUGIN_PARAM_COUNT;

// The bypass at its offsets crossfades exactly as the LV2 plug-in's does when
// its `enabled` port changes between calls at the same frames.
TEST(Vst3Bypass, FadesAtItsOffsetsAsTheOtherPlugInDoes) {
    const std::vector<int16_t> samples = stereo_signal(900, 43);
    const parameter_values values = {7, 2, 20, 96, 55};
    plugin_instance plugin;
    parameter_changes changes;
    for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id) changes.add(id, 0, plugin.normalised(id, values[id]));
    changes.add(bypass_id, 250, 1.0);
    changes.add(bypass_id, 310, 0.0);
    const stereo_floats in = to_floats(samples);
    stereo_floats vst3_out{std::vector<float>(900), std::vector<float>(900)};
    ASSERT_EQ(
        plugin.process(in.left.data(), in.right.data(), vst3_out.left.data(), vst3_out.right.data(), 900, &changes),
        kResultOk);

    lv2_driver lv2;
    set_controls(lv2, values);
    stereo_floats lv2_out{std::vector<float>(900), std::vector<float>(900)};
    const struct {
        uint32_t first, frames;
        float enabled;
    } calls[] = {{0, 250, 1.0f}, {250, 60, 0.0f}, {310, 590, 1.0f}};
    for (const auto &call : calls) {
        lv2.set_enabled(call.enabled);
        lv2.run({in.left.data() + call.first, in.right.data() + call.first, lv2_out.left.data() + call.first,
                 lv2_out.right.data() + call.first},
                call.frames);
    }
    EXPECT_EQ(vst3_out.left, lv2_out.left);
    EXPECT_EQ(vst3_out.right, lv2_out.right);
}

} // namespace
