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

constexpr int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// A byte in the middle of the first page that holds audio (the first whose
// granule position is past 0) turned over, so that the page fails its check.
std::string with_first_audio_page_damaged(std::string ogg) {
    for (std::size_t page = ogg.find("OggS"); page != std::string::npos; page = ogg.find("OggS", page + 4)) {
        if (ogg.compare(page + 6, 8, std::string(8, '\0')) == 0) continue;
        ogg[page + 200] = static_cast<char>(ogg[page + 200] ^ 0x55);
        return ogg;
    }
    return ogg;
}

// in.wav, empty.wav of no frames, the folders d1 and d2, pluck.ogg cut short in the middle,
// damaged.ogg with its first audio page damaged, and mixed.ogg, a chain of
// a stereo and a mono link.
void arrange(const scratch_folder &folder) {
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    write_audio(folder.path("empty.wav"), test_signal(0, 2), 2, rate, wav16);
    std::filesystem::create_directories(folder.path("d1"));
    std::filesystem::create_directories(folder.path("d2"));
    write_audio(folder.path("pluck.ogg"), test_signal(40000, 2), 2, rate, vorbis);
    std::string ogg = read_bytes(folder.path("pluck.ogg"));
    write_bytes(folder.path("damaged.ogg"), with_first_audio_page_damaged(ogg));
    ogg.resize(ogg.size() / 2);
    write_bytes(folder.path("pluck.ogg"), ogg);
    write_audio(folder.path("mono.ogg"), test_signal(3000, 1), 1, rate, vorbis);
    write_audio(folder.path("stereo.ogg"), test_signal(3000, 2), 2, rate, vorbis);
    write_bytes(folder.path("mixed.ogg"), read_bytes(folder.path("stereo.ogg")) + read_bytes(folder.path("mono.ogg")));
    // An ADPCM WAV whose data size says "unknown", as a recorder that stopped leaves it.
    write_audio(folder.path("adpcm.wav"), test_signal(3000, 2), 2, rate, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    std::string adpcm = read_bytes(folder.path("adpcm.wav"));
    adpcm.replace(adpcm.find("data") + 4, 4, std::string(4, '\0'));
    write_bytes(folder.path("adpcm.wav"), adpcm);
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
    {"ogg_first_audio_page_damaged", "\"$QUENVALE\" damaged.ogg out.wav", 1,
     "quenvale: damaged.ogg: is damaged or cut short (Ogg); nothing was written\n"},
    {"ogg_first_audio_page_damaged_from_a_pipe", "cat damaged.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is damaged or cut short (Ogg); nothing was written\n"},
    {"adpcm_of_unknown_length_from_a_pipe", "cat adpcm.wav | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is a WAV of unknown length whose samples are neither PCM, floats, A-law nor u-law; "
     "it can be read as a file, not from a pipe\n"},
    {"mp3_of_no_audio", "\"$QUENVALE\" empty.wav out.mp3", 1,
     "quenvale: empty.wav: holds no audio, and an MP3 cannot be empty; give another format for it; nothing was "
     "written\n"},
    {"chained_ogg_whose_links_differ", "\"$QUENVALE\" mixed.ogg out.wav", 1,
     "quenvale: mixed.ogg: is a chained Ogg whose link 2 has 1 channel at 44100 Hz, the first 2 channels at 44100 "
     "Hz; its links must share both; nothing was written\n"},
    {"chained_ogg_whose_links_differ_from_a_pipe", "cat mixed.ogg | \"$QUENVALE\" - out.wav", 1,
     "quenvale: standard input: is a chained Ogg whose link 2 has 1 channel at 44100 Hz, the first 2 channels at "
     "44100 Hz; its links must share both; nothing was written\n"},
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
