// SPDX-License-Identifier: MIT
// The hosts' presets lie within the library's ranges, have names a command
// line takes, and sound clearly apart from one another.
#include "demo_material.h"
#include "test_host.h"
#include "parameter_table.h"
#include "library_under_test.h"
#include "preset_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using quenvale::preset_info;
using quenvale::preset_table;

double rms(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double difference = static_cast<double>(a[i]) - (b.empty() ? 0.0 : b[i]);
        sum += difference * difference;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

std::vector<int16_t> rendered(const preset_info &preset, const std::vector<int16_t> &material) {
    const auto &v = preset.values;
    test_host host(host_params{v[0], v[1], v[2], v[3], v[4]});
    return host.render(material);
}

} // namespace

TEST(PresetTable, ValuesLieWithinTheLibrarysRanges) {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    library_under_test().minmax(mins, maxs);
    for (const preset_info &preset : preset_table)
        for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
            EXPECT_GE(preset.values[i], mins[i]) << preset.name << " " << quenvale::parameter_table[i].symbol;
            EXPECT_LE(preset.values[i], maxs[i]) << preset.name << " " << quenvale::parameter_table[i].symbol;
        }
}

TEST(PresetTable, NamesAreUniqueWordsForTheCommandLine) {
    std::set<std::string> names;
    for (const preset_info &preset : preset_table) {
        const std::string name = preset.name;
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << name;
        EXPECT_EQ(quenvale::find_preset(name), &preset);
    }
    EXPECT_EQ(quenvale::find_preset("no-such-preset"), nullptr);
}

TEST(PresetTable, TheFirstPresetIsTheDefaults) {
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        EXPECT_EQ(preset_table[0].values[i], quenvale::parameter_table[i].default_value)
            << quenvale::parameter_table[i].symbol;
}

// Two presets count as clearly different when the difference of their outputs
// is larger than the difference that turning the material itself down by
// 3 dB makes: a change of level every listener hears at once, where 1 dB is
// about the smallest one notices.
TEST(PresetTable, EveryTwoPresetsSoundClearlyApartOnTheDemoMaterial) {
    const std::vector<int16_t> material = quenvale::demo_material();
    const double floor = (1.0 - std::pow(10.0, -3.0 / 20.0)) * rms(material, {});

    std::vector<std::vector<int16_t>> outputs;
    outputs.reserve(preset_table.size());
    for (const preset_info &preset : preset_table) outputs.push_back(rendered(preset, material));
    for (std::size_t a = 0; a < preset_table.size(); ++a)
        for (std::size_t b = a + 1; b < preset_table.size(); ++b)
            EXPECT_GT(rms(outputs[a], outputs[b]), floor) << preset_table[a].name << " and " << preset_table[b].name;
}
