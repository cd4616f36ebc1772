// SPDX-License-Identifier: MIT
// Bad options and a library that cannot be loaded: one clear line naming the
// option or the file, exit 2 for usage and 1 for the rest, and the folder
// exactly as it was before.
#include "command.h"
#include "expected_failure.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks that the command refuses bad options and unusable libraries with the right exit code and
// a message naming the culprit. The table supplies a code, the expected texts and a function that
// builds the arguments, and one parameterised test hands each row to the shared refusal check. The
// library tests at the end run the command themselves, because they need a copied executable or a
// changed environment.
class OptionRefusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(OptionRefusal, ExplainsItselfAndChangesNothing) { expect_refusal(GetParam()); }

// The last field is a function because the scratch folder's paths are not known until the test
// runs. Rows with their own lambda need those paths, leave out usual arguments or create a file
// first.
const refusal_case option_cases[] = {
    {"delay_above_range", 2, {"--delay", "91", "1..90"}, with_options({"--delay", "91"})},
    {"delay_below_range", 2, {"--delay", "1..90"}, with_options({"--delay", "0"})},
    {"threshold_gain_above_range", 2, {"--threshold-gain", "0..100"}, with_options({"--threshold-gain", "101"})},
    {"replacement_level_negative", 2, {"--replacement-level", "0..100"}, with_options({"--replacement-level", "-1"})},
    {"feedback_above_range", 2, {"--feedback", "0..127"}, with_options({"--feedback", "128"})},
    {"offset_far_above_range", 2, {"--offset", "0..100"}, with_options({"--offset", "99999999999999999999"})},
    {"feedback_not_an_integer", 2, {"--feedback", "1.5", "0..127"}, with_options({"--feedback", "1.5"})},
    {"delay_with_trailing_text", 2, {"--delay", "12abc", "1..90"}, with_options({"--delay", "12abc"})},
    {"offset_empty", 2, {"--offset", "0..100"}, with_options({"--offset", ""})},
    {"block_zero", 2, {"--block"}, with_options({"--block", "0"})},
    {"block_not_a_number", 2, {"--block"}, with_options({"--block", "many"})},
    {"unknown_option", 2, {"--loudness"}, with_options({"--loudness", "3"})},
    // In the command's words, not the option parser's.
    {"option_given_twice", 2, {"--delay is given 2 times; give it once"}, with_options({"-d", "5", "-d", "6"})},
    {"option_without_its_value",
     2,
     {"--delay needs a value after it"},
     [](const scratch_folder &) { return std::vector<std::string>{"--delay"}; }},
    {"block_out_of_range_says_the_range",
     2,
     {"\"abc\" is not a whole number from 1 to"},
     with_options({"--block", "abc"})},
    {"plugin_empty", 2, {"--plugin \"\"", "empty name"}, with_options({"--plugin", ""})},
    {"output_missing",
     2,
     {"OUTPUT"},
     [](const scratch_folder &f) { return std::vector<std::string>{f.path("in.wav")}; }},
    {"plot_onto_the_output",
     2,
     {"--plot"},
     [](const scratch_folder &f) {
         // The picture and OUTPUT are given the same path, so one would overwrite the other.
         return std::vector<std::string>{"--plot", f.path("out.wav"), f.path("in.wav"), f.path("out.wav")};
     }},
    {"output_empty",
     2,
     {"OUTPUT"},
     [](const scratch_folder &f) {
         // OUTPUT is typed here but empty, unlike output_missing, where the argument is absent.
         return std::vector<std::string>{f.path("in.wav"), ""};
     }},
    {"plot_through_a_link_to_standard_output",
     2,
     {"--plot", "a file of its own"},
     [](const scratch_folder &f) {
         // The link's name ends in .png, so the extension cannot be the reason for refusal. It
         // leads to standard output, which "-" already claims for the audio.
         std::filesystem::create_symlink("/dev/stdout", f.path("link.png"));
         return std::vector<std::string>{"--plot", f.path("link.png"), f.path("in.wav"), "-"};
     }},
    {"demo_with_files", 2, {"--demo"}, with_options({"--demo"})},
    {"plot_name_empty", 2, {"--plot", ".png"}, with_options({"--plot", ""})},
    {"plot_not_png", 2, {"--plot", "x.jpg", ".png"}, with_options({"--plot", "x.jpg"})},
    {"plot_without_extension", 2, {"--plot", ".png"}, with_options({"--plot", "picture"})},
    {"type_unknown", 2, {"--type", "xyz"}, with_options({"--type", "xyz"})},
    {"plugin_missing",
     1,
     {"missing.so"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{"--plugin", f.path("missing.so"), f.path("in.wav"), f.path("out.wav")};
     }},
    {"plugin_not_a_library",
     1,
     {"fake.so", "cannot load"},
     [](const scratch_folder &f) {
         // The file exists, so the refusal has to come from trying to load it and not from failing
         // to find it.
         write_bytes(f.path("fake.so"), "not a shared object");
         return std::vector<std::string>{"--plugin", f.path("fake.so"), f.path("in.wav"), f.path("out.wav")};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, OptionRefusal, ::testing::ValuesIn(option_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RefusalOfLibrary, ExecutableWithoutItsLibrarySaysWhereItLooked) {
    scratch_folder folder;
    arrange_in_and_out(folder);
    std::filesystem::create_directory(folder.path("bin"));
    // Only the executable is copied, so no library lies beside it in bin.
    std::filesystem::copy_file(cli_path(), folder.path("bin/quenvale"));
    // Taken after the copy, so that bin and its contents count as part of the folder's starting
    // state.
    const auto before = folder.snapshot();
    const command_result result =
        run_quenvale({folder.path("in.wav"), folder.path("out.wav")}, {}, {}, folder.path("bin/quenvale"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("cannot find libquenvale"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--plugin"), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before);

    // The same copy works once it is told where the library is, which shows that the missing
    // library was the only cause of the failure above.
    const command_result told =
        run_quenvale({"--plugin", library_path(), folder.path("in.wav"), folder.path("out.wav")}, {}, {},
                     folder.path("bin/quenvale"));
    EXPECT_EQ(told.exit_code, 0) << told.err;
}

// A bare name is a file in the current folder, never a search of the
// loader's path, where any library of that name could be picked up.
TEST(RefusalOfLibrary, BareNameIsNotLookedUpOnTheLoadersPath) {
    scratch_folder folder;
    arrange_in_and_out(folder);
    const std::filesystem::path library(library_path());
    // The lambda changes the environment and the current folder of the command's process only,
    // leaving the test process as it was.
    const command_result result =
        run_quenvale({"--plugin", library.filename().string(), folder.path("in.wav"), folder.path("out.wav")}, [&] {
            // With the library's folder on the loader's path, a bare name handed to the loader
            // would be found. The run must fail all the same.
            setenv("LD_LIBRARY_PATH", library.parent_path().c_str(), 1);
            // The scratch folder holds no library of that name. If the change of folder fails, 126
            // cannot be mistaken for the expected 1, and _exit skips the exit handlers inherited
            // from the test process.
            if (chdir(folder.root().c_str()) != 0) _exit(126);
        });
    EXPECT_EQ(result.exit_code, 1);
    // The "./" in the message shows that the name was taken relative to the current folder.
    EXPECT_NE(result.err.find("./" + library.filename().string()), std::string::npos) << result.err;
}

} // namespace
