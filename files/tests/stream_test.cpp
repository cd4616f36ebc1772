// SPDX-License-Identifier: MIT
// "-" as INPUT and OUTPUT: pipelines with sox and ffmpeg, headers whose sizes
// cannot be trusted, and a reader that goes away.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int frames = 50000; // past the bytes a stream keeps for its header

void put_le32(std::string &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void put_le64(std::string &bytes, std::size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// An RF64 whose 64-bit sizes in ds64 are `size`, as a recorder that stopped
// early leaves them.
void write_rf64_with_sizes(const std::string &path, const std::vector<int16_t> &samples, uint64_t size) {
    write_audio(path, samples, 2, rate, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    std::string bytes = read_bytes(path);
    const std::size_t ds64 = bytes.find("ds64") + 8;
    put_le64(bytes, ds64, size);
    put_le64(bytes, ds64 + 8, size);
    write_bytes(path, bytes);
}

// A WAV whose RIFF and data sizes are both `size`, as a stream writer leaves them.
void write_wav_with_sizes(const std::string &path, const std::vector<int16_t> &samples, uint32_t size) {
    write_audio(path, samples, 2, rate, wav16);
    std::string bytes = read_bytes(path);
    put_le32(bytes, 4, size);
    put_le32(bytes, bytes.find("data") + 4, size);
    write_bytes(path, bytes);
}

struct pipe_case {
    const char *name;
    const char *script; // reads in.wav, leaves its result in out.wav (16-bit)
};

void PrintTo(const pipe_case &c, std::ostream *out) { *out << c.name; }

class Pipeline : public ::testing::TestWithParam<pipe_case> {};

// Every case must match the file-to-file run sample for sample.
TEST_P(Pipeline, MatchesTheFileToFileRun) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    write_audio(folder.path("in.wav"), input, 2, rate, wav16);
    write_audio(folder.path("in.flac"), input, 2, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    for (const uint32_t size : {0u, 0xFFFFFFFFu, 0x7FFFF000u})
        write_wav_with_sizes(folder.path("sizes-" + std::to_string(size) + ".wav"), input, size);
    write_rf64_with_sizes(folder.path("sizes-0.rf64"), input, 0);
    write_rf64_with_sizes(folder.path("sizes-all-ones.rf64"), input, ~uint64_t{0});

    const command_result result = run_shell(std::string("set -e; ") + GetParam().script, folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(input));
}

const pipe_case pipe_cases[] = {
    {"sox_flac_through_both_ends",
     "sox in.flac -t wav - | \"$QUENVALE\" - - | sox -t wav - out.flac; sox out.flac -b 16 out.wav"},
    {"ffmpeg_writes_the_input", "ffmpeg -v error -i in.wav -f wav - | \"$QUENVALE\" - out.wav"},
    {"ffmpeg_reads_the_output", "\"$QUENVALE\" in.wav - | ffmpeg -v error -f wav -i - -c:a pcm_s16le -y out.wav"},
    {"quenvale_reads_its_own_stream",
     "\"$QUENVALE\" --delay 1 --feedback 0 --threshold-gain 0 --offset 50 in.wav - | \"$QUENVALE\" - out.wav "
     "&& \"$QUENVALE\" - out.wav < in.wav"},
    {"sizes_zero_from_a_pipe", "cat sizes-0.wav | \"$QUENVALE\" - out.wav"},
    {"sizes_all_ones_from_a_pipe", "cat sizes-4294967295.wav | \"$QUENVALE\" - out.wav"},
    {"sox_unknown_length_from_a_pipe", "cat sizes-2147479552.wav | \"$QUENVALE\" - out.wav"},
    {"sizes_zero_in_a_file", "\"$QUENVALE\" sizes-0.wav out.wav"},
    {"sizes_all_ones_in_a_file", "\"$QUENVALE\" sizes-4294967295.wav out.wav"},
    {"rf64_sizes_zero_in_a_file", "\"$QUENVALE\" sizes-0.rf64 out.wav"},
    {"rf64_sizes_all_ones_in_a_file", "\"$QUENVALE\" sizes-all-ones.rf64 out.wav"},
    {"rf64_sizes_zero_from_a_pipe", "cat sizes-0.rf64 | \"$QUENVALE\" - out.wav"},
    {"flac_named_by_type", "\"$QUENVALE\" --type flac in.wav - | sox -t flac - -b 16 out.wav"},
    {"au_named_by_type", "\"$QUENVALE\" --type au in.wav - | sox -V1 -t au - -b 16 out.wav"},
    {"fifo_as_input", "mkfifo live.wav; cat in.wav > live.wav & \"$QUENVALE\" live.wav out.wav; wait"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Pipeline, ::testing::ValuesIn(pipe_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A WAV for a pipe carries its true sizes when the input's length is known,
// and else is an RF64 stream whose ds64 says "on to the end"; saved as a file
// either reads to its end, here through libsndfile, and through this command
// itself. Standard output redirected to a file, or appended to one, gets the
// true sizes.
TEST(StandardOutput, StreamReadsBackToItsEnd) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    write_audio(folder.path("in.wav"), input, 2, rate, wav16);
    std::string unsized = read_bytes(folder.path("in.wav"));
    for (const std::size_t field : {4, 40}) unsized.replace(field, 4, "\xFF\xFF\xFF\xFF");
    write_bytes(folder.path("unsized.wav"), unsized);
    const command_result result =
        run_shell("\"$QUENVALE\" in.wav - | cat > stream.wav && \"$QUENVALE\" in.wav - > file.wav && "
                  "\"$QUENVALE\" in.wav - >> appended.wav && cat unsized.wav | \"$QUENVALE\" - - | cat > unknown.wav",
                  folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto data_size = [&](const char *name) {
        const std::string bytes = read_bytes(folder.path(name));
        return bytes.substr(bytes.find("data") + 4, 4);
    };
    const std::string exact("\x40\x0D\x03\x00", 4); // 4 * 50000 bytes
    for (const char *name : {"stream.wav", "file.wav", "appended.wav"}) EXPECT_EQ(data_size(name), exact) << name;
    const std::string unknown = read_bytes(folder.path("unknown.wav"));
    EXPECT_EQ(unknown.substr(0, 4), "RF64");
    const std::size_t ds64 = unknown.find("ds64");
    ASSERT_NE(ds64, std::string::npos);
    EXPECT_EQ(unknown.substr(ds64 + 16, 8), std::string("\x00\xF0\xFF\xFF\xFF\xFF\xFF\x7F", 8));
    for (const char *name : {"stream.wav", "file.wav", "appended.wav", "unknown.wav"})
        EXPECT_EQ(read_audio(folder.path(name)).samples, library_render(input)) << name;
    // These parameters leave every sample as it is.
    for (const char *name : {"stream.wav", "unknown.wav"}) {
        const command_result again = run_quenvale({"--threshold-gain", "0", "--feedback", "0", "--offset", "50",
                                                   folder.path(name), folder.path("again.wav")});
        ASSERT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(read_audio(folder.path("again.wav")).samples, library_render(input)) << name;
    }
}

// A stream of 1 s and one of 3 minutes (31 MB) through standard input and
// output: the command's memory stays the same.
TEST(StandardOutput, MemoryDoesNotGrowWithTheLength) {
    scratch_folder folder;
    long peak_kib[2] = {};
    for (const int seconds : {1, 180}) {
        // The peak is the largest of the pipeline's processes, sox's and wc's
        // being small and fixed.
        const command_result result = run_shell("sox -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds) +
                                                    " sine 440 | \"$QUENVALE\" - - | wc -c",
                                                folder.root());
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // sox's stream has no length: the output is an RF64 stream, whose
        // header is 104 bytes.
        EXPECT_EQ(std::stoll(result.out), 104 + int64_t{4} * 44100 * seconds);
        peak_kib[seconds > 1] = result.max_resident_kib;
    }
    EXPECT_LT(peak_kib[1], peak_kib[0] + 8 * 1024)
        << "1 s: " << peak_kib[0] << " KiB, 180 s: " << peak_kib[1] << " KiB";
}

// head closes the pipe after a few bytes: the command ends by SIGPIPE, as a
// filter does, with nothing on stderr and nothing left in the folder.
TEST(StandardOutput, ReaderThatGoesAwayEndsTheRunQuietly) {
    for (const bool pipe_signal_ignored : {false, true}) {
        scratch_folder folder;
        write_audio(folder.path("in.wav"), test_signal(200000, 2), 2, rate, wav16);
        const auto before = folder.snapshot();
        const command_result result =
            run_shell("\"$QUENVALE\" in.wav - 2> err.txt | head -c 100 > /dev/null; cat err.txt; rm err.txt",
                      folder.root(), [&] { std::signal(SIGPIPE, pipe_signal_ignored ? SIG_IGN : SIG_DFL); });
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "") << "ignored SIGPIPE: " << pipe_signal_ignored;
        EXPECT_EQ(folder.snapshot(), before);
    }
}

} // namespace
