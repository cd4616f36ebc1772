// SPDX-License-Identifier: MIT
// The hosts' parameter table agrees with the library's indices and ranges.
#include "parameter_table.h"
#include "library_under_test.h"

#include <gtest/gtest.h>

#include <string>

// The bounds come from the loaded library at run time and the defaults from the table, so a change
// on one side alone can fail here; a default equal to a bound passes.
TEST(ParameterTable, DefaultsLieWithinTheLibrarysRanges) {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    // The arrays start uninitialised, so this call must come before the loop.
    library_under_test().minmax(mins, maxs);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const auto &info = quenvale::parameter_table[i];
        EXPECT_GE(info.default_value, mins[i]) << info.symbol;
        EXPECT_LE(info.default_value, maxs[i]) << info.symbol;
    }
}

// Rows are looked up by the header's index constants, so swapping two rows fails.
TEST(ParameterTable, SymbolsFollowTheIndices) {
    EXPECT_EQ(std::string(quenvale::parameter_table[PLUGIN_PARAM_DELAY].symbol), "delay");
    EXPECT_EQ(std::string(quenvale::parameter_table[PLUGIN_PARAM_THRESHOLD_GAIN].symbol), "threshold_gain");
    EXPECT_EQ(std::string(quenvale::parameter_table[PLUGIN_PARAM_REPLACEMENT_LEVEL].symbol), "replacement_level");
    EXPECT_EQ(std::string(quenvale::parameter_table[PLUGIN_PARAM_FEEDBACK].symbol), "feedback");
    EXPECT_EQ(std::string(quenvale::parameter_table[PLUGIN_PARAM_OFFSET].symbol), "offset");
}
