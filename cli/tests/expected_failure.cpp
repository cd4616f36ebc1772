// SPDX-License-Identifier: MIT
#include "expected_failure.h"

#include "command.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds folders and command lines for table-driven failure checks, then runs them. An arranger is
// called with the scratch folder, may add files to it and returns the arguments, so a table can be
// written before any folder exists. A refusal is checked against a snapshot of the folder, a
// message against the exact text on stderr.
constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

} // namespace

void arrange_in_and_out(const scratch_folder &folder) {
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    write_audio(folder.path("out.wav"), test_signal(1000, 2, 7), 2, rate, wav16);
}

arranger with_options(const std::vector<std::string> &options) {
    // The options are captured by copy because the arranger is called later, when the caller's
    // vector may be gone.
    return [options](const scratch_folder &folder) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {folder.path("in.wav"), folder.path("out.wav")});
        return arguments;
    };
}

arranger with_input(const std::function<std::string(const scratch_folder &)> &make) {
    return [make](const scratch_folder &folder) {
        return std::vector<std::string>{make(folder), folder.path("out.wav")};
    };
}

void expect_refusal(const refusal_case &c) {
    scratch_folder folder;
    arrange_in_and_out(folder);
    const std::vector<std::string> arguments = c.arrange(folder);
    // Taken after the arranger has run, so the files it makes count as part of the starting state.
    const auto before = folder.snapshot();

    const command_result result = run_quenvale(arguments);

    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("quenvale: ")) << result.err;
    // Exactly one newline, together with the prefix above, means the whole complaint fits on one
    // line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const std::string &mention : c.mentions) EXPECT_NE(result.err.find(mention), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before) << "a file was changed, or one was left behind";
}

void expect_message(const message_case &c, const scratch_folder &folder) {
    const command_result result = run_shell(c.script, folder.root());
    EXPECT_EQ(result.exit_code, c.status) << result.err;
    EXPECT_EQ(result.err, c.says);
    for (const auto &[name, bytes] : folder.snapshot()) EXPECT_FALSE(name.starts_with("o")) << name << " was made";
}
