// SPDX-License-Identifier: MIT
// The command line: presets, short options, numbers as typed, and what the
// command says about a command line that is wrong.
#include "audio_fixture.h"
#include "command.h"
#include "expected_failure.h"
#include "preset_table.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the command on good and bad options and holds its audio to known renders and its messages
// to expected text. The good cases write a test signal into a scratch folder, run the command
// there, then compare samples with a direct library render or one output file with another.
// Expected preset values come from the preset table, so those tests follow a change to it. The
// messages are spelled out here, including a full list of preset names, and have to be edited
// whenever the command's wording or the set of presets changes.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The fields are filled by position, so the order of a preset's values has to match the order of
// the fields in host_params, with the delay first.
host_params params_of(const std::array<int16_t, PLUGIN_PARAM_COUNT> &v) {
    return host_params{v[0], v[1], v[2], v[3], v[4]};
}

TEST(Presets, EachPresetRendersItsValuesAndExplicitOptionsOverrideIt) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(6000, 2);
    write_audio(folder.path("in.wav"), input, 2, 48000, wav16);
    for (const quenvale::preset_info &preset : quenvale::preset_table) {
        const command_result plain = run_quenvale({"-p", preset.name, folder.path("in.wav"), folder.path("out.wav")});
        // An ASSERT ends the whole test at the first preset that fails to run, since there would
        // be no fresh output to compare; the EXPECTs below let the loop go on to the next preset.
        ASSERT_EQ(plain.exit_code, 0) << preset.name << plain.err;
        EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(input, params_of(preset.values)))
            << preset.name;

        // Before or after --preset, an option given wins.
        host_params changed = params_of(preset.values);
        // The typed delay has to differ from the preset's own, or an ignored --delay would go
        // unnoticed: a preset with delay 7 is given 8, any other is given 7.
        changed.delay = static_cast<int16_t>(preset.values[0] == 7 ? 8 : 7);
        changed.offset = 40;
        // One option stands on each side of --preset, so a single run covers both orders. The
        // values not typed still have to come from the preset, as they do in the expected render.
        const command_result overridden =
            run_quenvale({"--delay", std::to_string(changed.delay), "--preset", preset.name, "--offset", "40",
                          folder.path("in.wav"), folder.path("out.wav")});
        ASSERT_EQ(overridden.exit_code, 0) << preset.name << overridden.err;
        EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(input, changed)) << preset.name;
    }
}

TEST(Presets, ListingShowsEveryPresetWithItsValues) {
    const command_result result = run_quenvale({"--presets"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    for (const quenvale::preset_info &preset : quenvale::preset_table) {
        // The newline before and the space after make this match a whole name at the start of a
        // row, not a mention inside other text or a longer name that begins the same way.
        const std::size_t at = result.out.find(std::string("\n") + preset.name + " ");
        ASSERT_NE(at, std::string::npos) << preset.name << "\n" << result.out;
        // The match starts at the newline, so one more character and the name's length are
        // skipped: a match at 100 for "fold" starts reading at 105, just before the first number.
        std::istringstream row(result.out.substr(at + 1 + std::string(preset.name).size()));
        for (const int16_t value : preset.values) {
            // Once the stream has failed, reading leaves the variable alone, so later columns
            // compare as -1 and not as a number left over from an earlier one.
            int shown = -1;
            row >> shown;
            EXPECT_EQ(shown, value) << preset.name;
        }
    }
}

TEST(ShortOptions, MeanWhatTheLongOnesMean) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(4000, 2), 2, 44100, wav16);
    // Both runs start from the same preset and override the same four values; only the spelling
    // and the output name differ, so the two files must match byte for byte.
    const command_result longs =
        run_quenvale({"--delay", "33", "--threshold-gain", "5", "--replacement-level", "70", "--feedback", "99",
                      "--preset", "glitch", folder.path("in.wav"), folder.path("long.wav")});
    const command_result shorts = run_quenvale({"-d", "33", "-g", "5", "-r", "70", "-f", "99", "-p", "glitch",
                                                folder.path("in.wav"), folder.path("short.wav")});
    ASSERT_EQ(longs.exit_code, 0) << longs.err;
    ASSERT_EQ(shorts.exit_code, 0) << shorts.err;
    EXPECT_EQ(read_bytes(folder.path("short.wav")), read_bytes(folder.path("long.wav")));
    EXPECT_EQ(run_quenvale({"-V"}).out, run_quenvale({"--version"}).out);
    EXPECT_EQ(run_quenvale({"-h"}).out, run_quenvale({"--help"}).out);
}

TEST(CommandLineErrors, PointAtWhatWasTypedWrong) {
    struct mistake {
        std::vector<std::string> arguments; // "@" stands for the scratch folder
        // Each of these must appear somewhere in stderr; their order is not checked.
        std::vector<const char *> says;
    };
    const mistake cases[] = {
        {{"@/in.wav"}, {"OUTPUT is missing after INPUT", "in.wav"}},
        {{"@/in.wav", "@/out.wav", "@/third.wav"}, {"third.wav", "one file too many", "--output-dir"}},
        {{"--dealy", "20", "@/in.wav", "@/out.wav"}, {"unknown option --dealy", "did you mean --delay?"}},
        {{"@/in.wav", "@/out.wav", "-x"}, {"unknown option -x"}},
        {{"-d", "@/in.wav", "@/out.wav"}, {"--delay", "in.wav", "not an integer"}},
        {{"-d", "200", "@/in.wav", "@/out.wav"}, {"--delay", "200", "1..90"}},
        {{"--preset", "metalic", "@/in.wav", "@/out.wav"}, {"--preset metalic", "no such preset", "metallic"}},
        {{}, {"INPUT and OUTPUT are both needed"}},
    };
    for (const mistake &c : cases) {
        scratch_folder folder;
        write_audio(folder.path("in.wav"), test_signal(1000, 2), 2, 44100, wav16);
        std::vector<std::string> arguments;
        // The loop copies each argument, so the shared table stays as it is. "@/in.wav" becomes
        // the folder's root followed by "/in.wav", while other arguments pass through unchanged.
        for (std::string argument : c.arguments)
            arguments.push_back(argument[0] == '@' ? folder.root() + argument.substr(1) : argument);
        // Taken after in.wav is written, so any difference later was made by the command.
        const auto before = folder.snapshot();
        const command_result result = run_quenvale(arguments);
        EXPECT_EQ(result.exit_code, 2) << result.err;
        for (const char *text : c.says) EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        // Exactly one newline means the complaint is a single line, without a usage text after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(folder.snapshot(), before);
    }
}

TEST(Options, PlusSignIsReadAsTheNumber) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
    // Runs inside the scratch folder, which is why the names are relative. The second command,
    // with a plain 5, makes the reference file, and && lets a failure of either one show in the
    // exit code.
    const command_result result = run_shell("\"$QUENVALE\" -d +5 -j +2 --output-dir plus in.wav && "
                                            "\"$QUENVALE\" -d 5 in.wav five.wav",
                                            folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("plus/in.wav")), read_bytes(folder.path("five.wav")));
}

// The whole of what the command says about values that are not what the
// options take, through a shell as a user meets it.
class OptionMessage : public ::testing::TestWithParam<message_case> {};

TEST_P(OptionMessage, SaysWhatHappened) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
    expect_message(GetParam(), folder);
}

// Each row gives a test name, a shell command, the exit code and the message. The twenty-digit
// delays do not fit a long long, whose largest value has nineteen digits, yet the message has to
// repeat them as typed and not as a clamped number.
const message_case option_message_cases[] = {
    {"jobs_not_a_number", "\"$QUENVALE\" -j abc --output-dir out in.wav", 2,
     "quenvale: --jobs: \"abc\" is not a whole number from 1 to 1024 (see --help)\n"},
    {"jobs_above_the_range", "\"$QUENVALE\" -j 1025 --output-dir out in.wav", 2,
     "quenvale: --jobs: \"1025\" is not a whole number from 1 to 1024 (see --help)\n"},
    {"delay_of_twenty_digits", "\"$QUENVALE\" -d 99999999999999999999 in.wav out.wav", 2,
     "quenvale: --delay: 99999999999999999999 is outside 1..90\n"},
    {"delay_below_its_range", "\"$QUENVALE\" -d -99999999999999999999 in.wav out.wav", 2,
     "quenvale: --delay: -99999999999999999999 is outside 1..90\n"},
    {"empty_preset", "\"$QUENVALE\" -p '' in.wav out.wav", 2,
     "quenvale: --preset: give a preset's name; there are fold, grainy, sputter, metallic, ringing, square-fuzz, "
     "flipped, glitch, whistle (see --help)\n"},
};

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OptionMessage, ::testing::ValuesIn(option_message_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
