// SPDX-License-Identifier: MIT
// plugin_minmax, plugin_cleanup and plugin_init: what each writes, and nothing more.
#include "test_host.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Calls minmax, cleanup and init directly and compares memory before and after. Guarded buffers
// and the host's intact() check reveal writes beyond the arrays, and copies taken with contents()
// reveal changes inside them. Rendering is used only to show that a cleaned record sounds like a
// new one.
TEST(Minmax, WritesExactlyTheTenRangeValues) {
    guarded_buffer<int16_t> mins(PLUGIN_PARAM_COUNT, 999), maxs(PLUGIN_PARAM_COUNT, 999);
    library_under_test().minmax(mins.data(), maxs.data());
    EXPECT_EQ(mins.contents(), (std::vector<int16_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(maxs.contents(), (std::vector<int16_t>{90, 100, 100, 127, 100}));
    EXPECT_TRUE(mins.intact());
    EXPECT_TRUE(maxs.intact());
}

TEST(Minmax, NamedIndicesMatchTheArrayOrder) {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    library_under_test().minmax(mins, maxs);
    EXPECT_EQ(maxs[PLUGIN_PARAM_DELAY], 90);
    EXPECT_EQ(mins[PLUGIN_PARAM_DELAY], 1);
    EXPECT_EQ(maxs[PLUGIN_PARAM_FEEDBACK], 127);
    EXPECT_EQ(maxs[PLUGIN_PARAM_THRESHOLD_GAIN], 100);
}

TEST(Cleanup, ZeroesBothWholeLinesAndNothingElse) {
    test_host host;
    for (std::size_t i = 0; i < PLUGIN_LINE_LENGTH; ++i) {
        // The left values run from 1 to 21001 and the right ones from -1 to -3001. They fit
        // int16_t and none is zero, so an element that cleanup skipped would show.
        host.left[i] = static_cast<int16_t>(i * 7 + 1);
        host.right[i] = static_cast<int16_t>(-static_cast<int>(i) - 1);
    }
    const auto params_before = host.params.contents();

    // The first argument is an address with no object behind it, so the call must not depend on
    // reading through it.
    EXPECT_EQ(library_under_test().cleanup(reinterpret_cast<void *>(0x1234), &host.record[0]), 0);

    EXPECT_EQ(host.left.contents(), std::vector<int16_t>(PLUGIN_LINE_LENGTH, 0));
    EXPECT_EQ(host.right.contents(), std::vector<int16_t>(PLUGIN_LINE_LENGTH, 0));
    EXPECT_EQ(host.params.contents(), params_before);
    EXPECT_TRUE(host.intact()); // guards right after element 3000 untouched
}

TEST(Cleanup, ResetsTheEffectToAFreshStart) {
    const host_params params{.delay = 3, .threshold_gain = 4, .replacement_level = 30, .feedback = 80, .offset = 40};
    const std::vector<int16_t> in = {500, -500, 1200, 900, -40, 3, 7000, -7000, 1, 2, 3, 4};
    test_host used(params), fresh(params);
    // Twelve samples are six frames, so two renders with delay 3 leave audio in the lines and the
    // position at 12. Cleanup also zeroes element 0, which sends the position back to the start.
    used.render(in);
    used.render(in);
    library_under_test().cleanup(nullptr, &used.record[0]);
    EXPECT_EQ(used.render(in), fresh.render(in));
}

TEST(Init, ChangesNothingAndReturnsZero) {
    test_host host({.delay = 12, .threshold_gain = 3, .replacement_level = 4, .feedback = 5, .offset = 6});
    for (std::size_t i = 0; i < PLUGIN_LINE_LENGTH; ++i) host.left[i] = host.right[i] = static_cast<int16_t>(i);
    const auto left = host.left.contents(), right = host.right.contents(), params = host.params.contents();

    EXPECT_EQ(library_under_test().init(&host.record[0], host.left.data()), 0);
    // Null for both arguments must give 0 as well, so init cannot rely on either one.
    EXPECT_EQ(library_under_test().init(nullptr, nullptr), 0);

    EXPECT_EQ(host.left.contents(), left);
    EXPECT_EQ(host.right.contents(), right);
    EXPECT_EQ(host.params.contents(), params);
    EXPECT_TRUE(host.intact());
}

} // namespace
