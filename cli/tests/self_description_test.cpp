// SPDX-License-Identifier: MIT
// What the command says about itself (--params, --version), and that text
// for standard output is written whole or reported.
#include "audio_fixture.h"
#include "command.h"
#include "parameter_table.h"
#include "reference_output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

namespace {

// Compares the command's printed description of itself with the library and the parameter table,
// then makes standard output fail to see that the loss is reported. The last test covers audio
// sent to "-" as well as the text options.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

TEST(SelfDescription, ParamsListsTheLibrarysRangesAndTheDefaults) {
    const command_result result = run_quenvale({"--params"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    // The expected ranges come from the library itself; only the defaults come from the table.
    library_under_test().minmax(mins, maxs);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        std::string option = std::string("--") + quenvale::parameter_table[i].symbol;
        // Symbols use underscores and options use hyphens: threshold_gain is looked up as
        // --threshold-gain.
        std::replace(option.begin(), option.end(), '_', '-');
        const std::size_t at = result.out.find(option);
        ASSERT_NE(at, std::string::npos) << option;
        std::istringstream row(result.out.substr(at + option.size()));
        int minimum, maximum, default_value;
        row >> minimum >> maximum >> default_value;
        EXPECT_EQ(minimum, mins[i]) << option;
        EXPECT_EQ(maximum, maxs[i]) << option;
        EXPECT_EQ(default_value, quenvale::parameter_table[i].default_value) << option;
    }
}

TEST(SelfDescription, VersionIsTheProjects) {
    const command_result result = run_quenvale({"--version"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "quenvale " PROJECT_VERSION "\n");
}

// Standard output may fail like any file: here it appends to a file already at
// the file-size limit, which stderr's capture stays below. SIGXFSZ is
// ignored, as the command does itself.
TEST(SelfDescription, WriteErrorsOnStandardOutputAreReported) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
    // Exactly as long as the limit set below, so not even one more byte fits.
    write_bytes(folder.path("stdout"), std::string(1000, 'x'));
    const std::vector<std::vector<std::string>> commands = {
        {"--params"}, {"--presets"}, {"--help"}, {"--version"}, {folder.path("in.wav"), "-"}};
    for (const std::vector<std::string> &arguments : commands) {
        const command_result result = run_quenvale(arguments, [&] {
            // Left at its default, the signal would kill the command at the first write past the
            // limit. Ignored, it lets the write fail with an error the command can report, and an
            // ignored signal stays ignored across exec.
            std::signal(SIGXFSZ, SIG_IGN);
            // Appending makes writes start at byte 1000, the limit; without O_APPEND they would
            // start at 0 and fit.
            const int file = open(folder.path("stdout").c_str(), O_WRONLY | O_APPEND);
            dup2(file, STDOUT_FILENO);
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(result.exit_code, 1) << arguments[0];
        EXPECT_TRUE(result.err.starts_with("quenvale: ")) << result.err;
        EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

} // namespace
