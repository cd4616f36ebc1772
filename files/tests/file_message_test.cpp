// SPDX-License-Identifier: MIT
// What the command says when a file is wrong: one line that says what
// happened, through the real executable in a shell, as a user meets it.
#include "audio_fixture.h"
#include "command.h"
#include "expected_failure.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// in.wav, the folders d1 and d2, and pluck.ogg cut short in the middle.
void arrange(const scratch_folder &folder) {
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    std::filesystem::create_directories(folder.path("d1"));
    std::filesystem::create_directories(folder.path("d2"));
    write_audio(folder.path("pluck.ogg"), test_signal(40000, 2), 2, rate, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::string ogg = read_bytes(folder.path("pluck.ogg"));
    ogg.resize(ogg.size() / 2);
    write_bytes(folder.path("pluck.ogg"), ogg);
}

class FileMessage : public ::testing::TestWithParam<message_case> {};

TEST_P(FileMessage, SaysWhatHappened) {
    scratch_folder folder;
    arrange(folder);
    expect_message(GetParam(), folder);
}

const message_case file_message_cases[] = {
    {"folders_as_batch_inputs", "\"$QUENVALE\" --output-dir o2 d1 d2/", 2,
     "quenvale: d1/ is a folder; give the audio files in it (d1/*.wav)\n"},
    {"empty_output_folder_name", "\"$QUENVALE\" --output-dir '' pluck.ogg", 2,
     "quenvale: --output-dir \"\": an empty name is not a folder; give one (. for the current folder)\n"},
    {"ogg_cut_short", "\"$QUENVALE\" pluck.ogg out.wav", 1,
     "quenvale: pluck.ogg: is damaged or cut short (Ogg); nothing was written\n"},
    {"ogg_cut_short_from_a_pipe", "cat pluck.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is damaged or cut short (Ogg); nothing was written\n"},
    {"ogg_header_cut_short", "head -c 100 pluck.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is damaged or cut short (Ogg)\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileMessage, ::testing::ValuesIn(file_message_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The last line of a batch whose files failed, by how many did.
TEST(FileMessage, BatchFailuresSayWhatWasWritten) {
    struct summary_case {
        const char *files;
        const char *last_line;
    };
    const summary_case cases[] = {
        {"missing.wav", "quenvale: the one file failed; nothing was written to out\n"},
        {"missing.wav gone.wav", "quenvale: all 2 files failed; nothing was written to out\n"},
        {"missing.wav in.wav", "quenvale: 1 of 2 files failed; the others are in out\n"},
    };
    for (const summary_case &c : cases) {
        scratch_folder folder;
        arrange(folder);
        const command_result result =
            run_shell(std::string("\"$QUENVALE\" --output-dir out ") + c.files, folder.root());
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_TRUE(result.err.ends_with(c.last_line)) << result.err;
    }
}

} // namespace
