// SPDX-License-Identifier: MIT
// What the command says when something is wrong: one line that says what
// happened, through the real executable in a shell, as a user meets it.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

// Runs shell command lines in a scratch folder that arrange fills, then compares exit status and
// output with what a user should see. The table cases compare the whole of stderr, final newline
// included. The later tests cover the closing line of a failed batch, then runs that must succeed:
// signed numbers, nested output folders, empty audio and the help text.
constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// in.wav, the folders d1 and d2, and pluck.ogg cut short in the middle.
void arrange(const scratch_folder &folder) {
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    std::filesystem::create_directories(folder.path("d1"));
    std::filesystem::create_directories(folder.path("d2"));
    write_audio(folder.path("pluck.ogg"), test_signal(40000, 2), 2, rate, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::string ogg = read_bytes(folder.path("pluck.ogg"));
    // Half the file keeps the start of the stream and loses its end. The case that takes only the
    // first 100 bytes stops earlier, before the Vorbis headers are complete.
    ogg.resize(ogg.size() / 2);
    write_bytes(folder.path("pluck.ogg"), ogg);
}

struct message_case {
    const char *name;
    const char *script; // run by sh in the folder
    int status;
    const char *says; // the whole of stderr
};

void PrintTo(const message_case &c, std::ostream *out) { *out << c.name; }

class Message : public ::testing::TestWithParam<message_case> {};

TEST_P(Message, SaysWhatHappened) {
    scratch_folder folder;
    arrange(folder);
    const command_result result = run_shell(GetParam().script, folder.root());
    EXPECT_EQ(result.exit_code, GetParam().status) << result.err;
    EXPECT_EQ(result.err, GetParam().says);
    // Nothing that arrange makes starts with "o", while the scripts name their outputs out,
    // out.wav or o2, so a match here can only come from the command.
    for (const auto &[name, bytes] : folder.snapshot()) EXPECT_FALSE(name.starts_with("o")) << name << " was made";
}

// Status 2 goes with a command line that is refused, status 1 with an input that fails while being
// read. The twenty-digit delays are larger than a 64-bit integer can hold (at most
// 18446744073709551615 unsigned), yet the message must repeat every digit and the sign. With two
// folders given, the one line names only the first.
const message_case message_cases[] = {
    {"folders_as_batch_inputs", "\"$QUENVALE\" --output-dir o2 d1 d2/", 2,
     "quenvale: d1/ is a folder; give the audio files in it (d1/*.wav)\n"},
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
    {"ogg_cut_short", "\"$QUENVALE\" pluck.ogg out.wav", 1,
     "quenvale: pluck.ogg: is damaged or cut short (Ogg); nothing was written\n"},
    {"ogg_cut_short_from_a_pipe", "cat pluck.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is damaged or cut short (Ogg); nothing was written\n"},
    {"ogg_header_cut_short", "head -c 100 pluck.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is damaged or cut short (Ogg)\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Message, ::testing::ValuesIn(message_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The last line of a batch whose files failed, by how many did.
TEST(Message, BatchFailuresSayWhatWasWritten) {
    struct summary_case {
        const char *files;
        const char *last_line;
    };
    // The wording depends on both counts: one failure of one, two of two, and one of two, where
    // in.wav succeeds and the line points to the folder holding its output.
    const summary_case cases[] = {
        {"missing.wav", "quenvale: the one file failed; nothing was written to out\n"},
        {"missing.wav gone.wav", "quenvale: all 2 files failed; nothing was written to out\n"},
        {"missing.wav in.wav", "quenvale: 1 of 2 files failed; the others are in out\n"},
    };
    for (const summary_case &c : cases) {
        // A fresh folder for each case keeps an output from an earlier batch out of the next one.
        scratch_folder folder;
        arrange(folder);
        const command_result result =
            run_shell(std::string("\"$QUENVALE\" --output-dir out ") + c.files, folder.root());
        EXPECT_EQ(result.exit_code, 1);
        // Only the ending is compared, since the reports for the single files come before the
        // summary.
        EXPECT_TRUE(result.err.ends_with(c.last_line)) << result.err;
    }
}

TEST(Message, PlusSignIsReadAsTheNumber) {
    scratch_folder folder;
    arrange(folder);
    // The batch reads +5 and the single run reads 5, so equal bytes show the sign changed nothing.
    // For -j +2 it is enough that the command accepts it. The && makes status 0 mean that both
    // runs succeeded.
    const command_result result = run_shell("\"$QUENVALE\" -d +5 -j +2 --output-dir plus in.wav && "
                                            "\"$QUENVALE\" -d 5 in.wav five.wav",
                                            folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("plus/in.wav")), read_bytes(folder.path("five.wav")));
}

// --output-dir is made with its parents, as --demo's folder is.
TEST(Message, OutputFolderIsMadeWithItsParents) {
    scratch_folder folder;
    arrange(folder);
    const command_result result = run_shell("\"$QUENVALE\" --output-dir a/b/c in.wav", folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The same call with the same default seed produced in.wav in arrange, so the expected samples
    // are rendered from the signal itself.
    EXPECT_EQ(read_audio(folder.path("a/b/c/in.wav")).samples, library_render(test_signal(3000, 2)));
}

// No frames in, no frames out: a single run and a batch alike.
TEST(Message, ZeroFrameInputGivesAZeroFrameOutput) {
    scratch_folder folder;
    write_audio(folder.path("silent.wav"), {}, 2, rate, wav16);
    // Mono and at another rate, to show that the two output channels expected below do not depend
    // on the input having two.
    write_audio(folder.path("silent.aiff"), {}, 1, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // A pipeline's status is that of its last command, here quenvale rather than cat, so a failure
    // in any of the three runs reaches the exit code.
    const command_result result =
        run_shell("\"$QUENVALE\" silent.wav one.wav && \"$QUENVALE\" --output-dir out silent.wav "
                  "silent.aiff && cat silent.wav | \"$QUENVALE\" - - > piped.wav",
                  folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char *name : {"one.wav", "out/silent.wav", "out/silent.aiff", "piped.wav"}) {
        const decoded_audio output = read_audio(folder.path(name));
        EXPECT_EQ(output.info.frames, 0) << name;
        EXPECT_EQ(output.info.channels, 2) << name;
    }
    EXPECT_EQ(read_bytes(folder.path("out/silent.wav")), read_bytes(folder.path("one.wav")));
}

TEST(Message, HelpShowsBothForms) {
    const command_result result = run_quenvale({"--help"});
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.find("Usage: quenvale [OPTIONS] INPUT OUTPUT\n"
                                "       quenvale [OPTIONS] INPUT... --output-dir DIR\n") != std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("-j,--jobs N                 files processed at once with --output-dir, 1 to 1024"),
              std::string::npos)
        << result.out;
}

} // namespace
