// SPDX-License-Identifier: MIT
// A library loaded with --plugin is held to its own ranges: the defaults and
// presets, made for the bundled library, are checked against them too.
#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PluginRanges, DefaultsAndPresetsOutsideTheLibrarysRangeAreRefused) {
    struct plugin_case {
        std::vector<std::string> options;
        int exit_code;
        const char *says;
    };
    const plugin_case cases[] = {
        {{}, 2, "quenvale: --delay: the default 20 is outside 1..10, which the effect library takes; give one in it"},
        {{"--delay", "11"}, 2, "quenvale: --delay: 11 is outside 1..10"},
        {{"--delay", "5", "--params"}, 0, ""},
    };
    for (const plugin_case &c : cases) {
        std::vector<std::string> arguments = {"--plugin", QUENVALE_NARROW_DELAY_LIBRARY};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.exit_code != 0) arguments.insert(arguments.end(), {"in.wav", "out.wav"});
        const command_result result = run_quenvale(arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_TRUE(result.err.starts_with(c.says)) << result.err;
    }
}

} // namespace
