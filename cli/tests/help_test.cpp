// SPDX-License-Identifier: MIT
// --help: both forms of the command line, the defaults, and how a run ends.
#include "command.h"

#include <gtest/gtest.h>

namespace {

// Runs --help through the real executable and looks for fixed pieces of its text on standard
// output, with exit code 0. The pieces are matched with their spacing and line breaks, so a change
// in column width or wrapping fails here just as a change of wording does, while text around them
// may change freely.
TEST(Help, ShowsBothForms) {
    const command_result result = run_quenvale({"--help"});
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.find("Usage: quenvale [OPTIONS] INPUT OUTPUT\n"
                                "       quenvale [OPTIONS] INPUT... --output-dir DIR\n") != std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("-j,--jobs N                 files processed at once with --output-dir, 1 to 1024"),
              std::string::npos)
        << result.out;
}

TEST(Help, ShowsTheDefaults) {
    const command_result result = run_quenvale({"--help"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("--offset INT=50"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("--block"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("an interrupted run (SIGINT,\nSIGTERM, SIGHUP, SIGQUIT) ends by that signal"),
              std::string::npos)
        << result.out;
}

} // namespace
