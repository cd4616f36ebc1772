// SPDX-License-Identifier: MIT
// What each format's descriptor tells a host: label or URI, ports in order,
// ranges from plugin_minmax, defaults, real-time properties.
#include "adapter_driver.h"
#include "parameter_table.h"
#include "library_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Holds the descriptors of the built adapters against the sources they share with the core.
// core_ranges asks the library itself for its minimums and maximums as it is constructed, and
// parameter_table gives the labels and the wanted defaults. The LADSPA defaults need more than a
// comparison, since the format can name just a few points of a range: ladspa_default_points lists
// those points and the test asks for the nearest.
struct core_ranges {
    int16_t mins[PLUGIN_PARAM_COUNT];
    int16_t maxs[PLUGIN_PARAM_COUNT];
    core_ranges() { library_under_test().minmax(mins, maxs); }
};

// Every value a LADSPA default can name within these bounds.
std::vector<float> ladspa_default_points(const LADSPA_PortRangeHint &hint) {
    const LADSPA_PortRangeHintDescriptor defaults[] = {
        LADSPA_HINT_DEFAULT_MINIMUM, LADSPA_HINT_DEFAULT_LOW,     LADSPA_HINT_DEFAULT_MIDDLE,
        LADSPA_HINT_DEFAULT_HIGH,    LADSPA_HINT_DEFAULT_MAXIMUM, LADSPA_HINT_DEFAULT_0,
        LADSPA_HINT_DEFAULT_1,       LADSPA_HINT_DEFAULT_100,     LADSPA_HINT_DEFAULT_440};
    std::vector<float> points;
    for (const LADSPA_PortRangeHintDescriptor code : defaults) {
        // The code stands alone as the hint descriptor, since ladspa_default_value looks at
        // nothing but the default bits and the bounds.
        const float value = ladspa_default_value({code, hint.LowerBound, hint.UpperBound});
        // The fixed defaults ignore the bounds, so some fall outside: for 1 to 90 this drops 0,
        // 100 and 440 and keeps 1, 23, 46, 68, 90 and a second 1, which does no harm.
        if (value >= hint.LowerBound && value <= hint.UpperBound) points.push_back(value);
    }
    return points;
}

TEST(LadspaDescriptor, NamesOnePluginLabelledQuenvale) {
    const LADSPA_Descriptor &d = ladspa_descriptor_under_test();
    EXPECT_STREQ(d.Label, "quenvale");
    EXPECT_NE(d.UniqueID, 0u);
    EXPECT_TRUE(LADSPA_IS_HARD_RT_CAPABLE(d.Properties));
    EXPECT_FALSE(LADSPA_IS_INPLACE_BROKEN(d.Properties));
    EXPECT_EQ(d.run_adding, nullptr);
}

TEST(LadspaDescriptor, PortsAreTheFiveControlsThenStereoInAndOut) {
    const LADSPA_Descriptor &d = ladspa_descriptor_under_test();
    // Fatal on failure, because the loops below index the port arrays up to 8.
    ASSERT_EQ(d.PortCount, 9u);
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        // Compared whole, so a port with an extra or a missing flag fails too.
        EXPECT_EQ(d.PortDescriptors[i], LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL) << i;
        EXPECT_STREQ(d.PortNames[i], quenvale::parameter_table[i].label);
    }
    const LADSPA_PortDescriptor audio[] = {LADSPA_PORT_INPUT, LADSPA_PORT_INPUT, LADSPA_PORT_OUTPUT,
                                           LADSPA_PORT_OUTPUT};
    const char *names[] = {"Input left", "Input right", "Output left", "Output right"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.PortDescriptors[PLUGIN_PARAM_COUNT + i], audio[i] | LADSPA_PORT_AUDIO);
        EXPECT_STREQ(d.PortNames[PLUGIN_PARAM_COUNT + i], names[i]);
    }
}

TEST(LadspaDescriptor, ControlsAreIntegersBoundedByTheCoreRanges) {
    const LADSPA_Descriptor &d = ladspa_descriptor_under_test();
    const core_ranges core;
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const LADSPA_PortRangeHint &hint = d.PortRangeHints[i];
        EXPECT_TRUE(LADSPA_IS_HINT_INTEGER(hint.HintDescriptor)) << i;
        EXPECT_TRUE(LADSPA_IS_HINT_BOUNDED_BELOW(hint.HintDescriptor)) << i;
        EXPECT_TRUE(LADSPA_IS_HINT_BOUNDED_ABOVE(hint.HintDescriptor)) << i;
        // Every 16-bit integer is exact as a float, so plain equality is right here.
        EXPECT_EQ(hint.LowerBound, core.mins[i]) << i;
        EXPECT_EQ(hint.UpperBound, core.maxs[i]) << i;
    }
}

// LADSPA cannot state 20 or 2: each control names the point of its range
// nearest the shared default, and the exact one wherever the format allows.
TEST(LadspaDescriptor, DefaultsAreTheNearestTheFormatCanName) {
    const LADSPA_Descriptor &d = ladspa_descriptor_under_test();
    const core_ranges core;
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const LADSPA_PortRangeHint &hint = d.PortRangeHints[i];
        // Must stop the test, as ladspa_default_value throws for a hint without a default.
        ASSERT_TRUE(LADSPA_IS_HINT_HAS_DEFAULT(hint.HintDescriptor)) << i;
        const float chosen = ladspa_default_value(hint);
        const float wanted = quenvale::parameter_table[i].default_value;
        EXPECT_GE(chosen, core.mins[i]) << i;
        EXPECT_LE(chosen, core.maxs[i]) << i;
        // For a default of 20 in 1 to 90 the nearest point is 23, 3 away, against 19 for the
        // minimum and 26 for the middle. For 50 in 0 to 100 the middle is exact, so only a
        // distance of 0 passes.
        for (const float point : ladspa_default_points(hint))
            EXPECT_LE(std::fabs(chosen - wanted), std::fabs(point - wanted)) << "control " << i;
    }
}

// Hosts count the index up until they get null, so this null is what ends their search.
TEST(LadspaDescriptor, OffersOnePlugin) { EXPECT_EQ(ladspa_entry()(1), nullptr); }

TEST(Lv2Descriptor, OffersOnePlugin) { EXPECT_EQ(lv2_entry()(1), nullptr); }

TEST(Lv2Descriptor, CarriesThePluginUriAndNoExtensions) {
    const LV2_Descriptor &d = lv2_descriptor_under_test();
    EXPECT_STREQ(d.URI, "urn:quenvale:quenvale");
    // Fatal, so that the next line does not call through a null pointer.
    ASSERT_NE(d.extension_data, nullptr);
    EXPECT_EQ(d.extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

} // namespace
