// SPDX-License-Identifier: MIT
// Headers with sizes no real file has, as a file, through a pipe and in a
// batch: each is refused in one line, and nothing crashes.
#include "audio_fixture.h"
#include "found_inputs.h"
#include "command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace {

constexpr int rate = 44100;

// Where a Wave64 file from libsndfile keeps its 64-bit chunk sizes: the
// header's, the format chunk's (which says how far on the next chunk is)
// and the data chunk's.
constexpr std::size_t w64_riff_size = 16;
constexpr std::size_t w64_fmt_size = 56;
constexpr std::size_t w64_data_size = 96;

struct crafted_size {
    const char *name;
    std::size_t field;
    uint64_t value;
    bool refused;
};

// Named in test listings by the case name alone, not a byte dump.
void PrintTo(const crafted_size &c, std::ostream *out) { *out << c.name; }

void put_little_endian_64(std::string &bytes, std::size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xFF);
}

std::string crafted_w64(const scratch_folder &folder, const crafted_size &c) {
    std::string path = folder.path("crafted.w64");
    write_audio(path, test_signal(1000, 2), 2, rate, SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    std::string bytes = read_bytes(path);
    put_little_endian_64(bytes, c.field, c.value);
    write_bytes(path, bytes);
    return path;
}

class CraftedW64Size : public ::testing::TestWithParam<crafted_size> {};

TEST_P(CraftedW64Size, IsRefusedOrReadAsAFileAndThroughAPipe) {
    scratch_folder folder;
    crafted_w64(folder, GetParam());
    for (const char *script : {"\"$QUENVALE\" crafted.w64 out.wav", "cat crafted.w64 | \"$QUENVALE\" - out.wav"}) {
        std::filesystem::remove(folder.path("out.wav"));
        const command_result result = run_shell(script, folder.root());
        EXPECT_EQ(result.signal, 0) << script;
        EXPECT_EQ(result.exit_code, GetParam().refused ? 1 : 0) << script << ": " << result.err;
        EXPECT_EQ(std::filesystem::exists(folder.path("out.wav")), !GetParam().refused) << script;
        if (GetParam().refused) {
            EXPECT_TRUE(result.err.starts_with("quenvale: ")) << result.err;
        }
    }
}

const crafted_size w64_cases[] = {
    {"format_chunk_2_to_the_63", w64_fmt_size, uint64_t{1} << 63, true},
    {"format_chunk_all_ones", w64_fmt_size, ~uint64_t{0}, true},
    {"format_chunk_past_the_end", w64_fmt_size, uint64_t{1} << 62, true},
    {"format_chunk_wrapping_when_aligned", w64_fmt_size, ~uint64_t{0} - 3, true},
    {"data_chunk_2_to_the_63", w64_data_size, uint64_t{1} << 63, true},
    {"data_chunk_just_under_2_to_the_64", w64_data_size, ~uint64_t{0} - 0xFFF687, true},
    {"header_size_2_to_the_63", w64_riff_size, uint64_t{1} << 63, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CraftedW64Size, ::testing::ValuesIn(w64_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A crafted file in a batch fails alone: the files after it are written and
// the summary comes.
// A float W64 with a fact chunk and a data size past 2^63, as the input
// fuzzer found it: from a pipe, libsndfile took the size as negative and went
// round the header for ever, deaf to SIGTERM. Refused as the file is.
TEST(CraftedW64Size, DataSizePastAnyOffsetIsRefusedFromAPipe) {
    scratch_folder folder;
    write_bytes(folder.path("found.w64"), std::string(std::begin(w64_float_data_size_past_2_to_the_63),
                                                      std::end(w64_float_data_size_past_2_to_the_63)));
    for (const char *script :
         {"\"$QUENVALE\" found.w64 out.wav", "cat found.w64 | timeout -s KILL 60 \"$QUENVALE\" - out.wav"}) {
        const command_result result = run_shell(script, folder.root());
        EXPECT_EQ(result.exit_code, 1) << script << ": " << result.err;
        EXPECT_NE(result.err.find("more than any file can hold"), std::string::npos) << script << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder.path("out.wav"))) << script;
    }
}

TEST(CraftedW64Size, InABatchFailsAlone) {
    scratch_folder folder;
    crafted_w64(folder, w64_cases[0]);
    write_audio(folder.path("good.wav"), test_signal(1000, 2), 2, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const command_result result = run_quenvale(
        {"--jobs", "1", "--output-dir", folder.path("out"), folder.path("crafted.w64"), folder.path("good.wav")});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_TRUE(std::filesystem::exists(folder.path("out/good.wav")));
    EXPECT_NE(result.err.find("1 of 2 files failed"), std::string::npos) << result.err;
}

} // namespace
