// SPDX-License-Identifier: MIT
// Lengths past what 32-bit sizes hold, as generated streams and sparse files:
// unknown sizes read to the real end, declared sizes are trusted from a pipe
// as from a file, and outputs past 4 GiB are written in a form that holds
// them (WAV as RF64) or refused, never wrapped. Outputs are counted through
// a pipe; at most one file of several GiB is on disk at a time.
#include "audio_fixture.h"
#include "command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Past 2^32 bytes of samples, a whole number of 16-bit stereo frames.
constexpr uint64_t long_bytes = 4400000000;
constexpr uint64_t unknown_64 = 0x7FFFFFFFFFFFF000; // the command's own RF64 stream size
// The header of the command's RF64 output: RIFF, ds64, an extensible fmt and data.
constexpr uint64_t rf64_header_bytes = 104;

std::string le(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i, value >>= 8) bytes += static_cast<char>(value & 0xFF);
    return bytes;
}

std::string fmt_chunk() {
    return "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) + le(16, 2);
}

std::string wav_header(uint32_t riff_size, uint32_t data_size) {
    return "RIFF" + le(riff_size, 4) + "WAVE" + fmt_chunk() + "data" + le(data_size, 4);
}

std::string rf64_header(uint64_t data_size) {
    return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(data_size + 72, 8) + le(data_size, 8) +
           le(data_size / 4, 8) + le(0, 4) + fmt_chunk() + "data" + le(0xFFFFFFFF, 4);
}

struct size_case {
    const char *name;
    std::string header; // written as hdr
    const char *script; // run by sh in the folder; $N is the number of sample bytes after hdr
    int status;
    std::string out; // what the script prints: a count, or what the error says
};

void PrintTo(const size_case &c, std::ostream *out) { *out << c.name; }

const std::string count = std::to_string(long_bytes);
const std::string count_rf64 = std::to_string(long_bytes + rf64_header_bytes);

class LongInput : public ::testing::TestWithParam<size_case> {};

TEST_P(LongInput, IsReadAndWrittenWhole) {
    const size_case &c = GetParam();
    scratch_folder folder;
    write_bytes(folder.path("hdr"), c.header);
    const command_result result = run_shell("N=" + count + "; " + c.script, folder.root());
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, c.status) << result.err;
    if (c.status == 0) {
        EXPECT_EQ(result.out, c.out + "\n") << result.err;
    } else {
        EXPECT_NE(result.err.find(c.out), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "hdr\n") << "an output was left";
    }
}

// The stream: the header, then $N bytes of silence.
#define STREAM "{ cat hdr; head -c $N /dev/zero; }"

const size_case size_cases[] = {
    // Sizes that say "unknown", from a pipe: read to the end, out as an RF64 stream.
    {"size_zero_from_a_pipe", wav_header(0, 0), STREAM " | \"$QUENVALE\" - - | wc -c", 0, count_rf64},
    {"size_all_ones_from_a_pipe", wav_header(0xFFFFFFFF, 0xFFFFFFFF), STREAM " | \"$QUENVALE\" - - | wc -c", 0,
     count_rf64},
    {"sox_stream_size_from_a_pipe", wav_header(0x7FFFF024, 0x7FFFF000), STREAM " | \"$QUENVALE\" - - | wc -c", 0,
     count_rf64},
    {"own_rf64_stream_size_from_a_pipe", rf64_header(unknown_64), STREAM " | \"$QUENVALE\" - - | wc -c", 0, count_rf64},
    {"own_stream_through_itself", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - - | \"$QUENVALE\" - - | wc -c", 0, count_rf64},
    // The command's stream, whole through ffmpeg and sox.
    {"own_stream_through_ffmpeg", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - - | ffmpeg -v error -f wav -i - -f s16le - | wc -c", 0, count},
    {"own_stream_through_sox", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - - | sox -V1 -t wav - -t raw - | wc -c", 0, count},
    // A recorder that stopped: a sparse file whose sizes say "unknown".
    {"size_all_ones_in_a_sparse_file", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     "cp hdr rec.wav && truncate -s $((44 + N)) rec.wav && \"$QUENVALE\" rec.wav - | wc -c", 0, count_rf64},
    // A declared size of 2 to 4 GiB is trusted from a pipe: a chunk after the
    // data is not audio, and a stream cut short is refused.
    {"size_of_3_gib_then_a_chunk_from_a_pipe", wav_header(0xC0000024 + 20, 0xC0000000),
     "{ cat hdr; head -c $((0xC0000000)) /dev/zero; printf 'LIST\\014\\0\\0\\0INFOISFT\\0\\0\\0\\0'; } | "
     "\"$QUENVALE\" - - | wc -c",
     0, "3221225516"},
    {"size_of_3_gib_cut_short_from_a_pipe", wav_header(0xC0000024, 0xC0000000),
     "{ cat hdr; head -c $((0x80000000)) /dev/zero; } | \"$QUENVALE\" - out.wav; s=$?; ls; exit $s", 1,
     "is truncated: its header declares 3221225472 bytes of audio, the stream held 2147483648"},
    // Outputs past 4 GiB: a WAV file becomes RF64, whether the length is
    // known ahead or not, also through standard output redirected to it.
    {"wav_file_of_unknown_length", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - long.wav && head -c 4 long.wav && \"$QUENVALE\" long.wav - | wc -c", 0,
     "RF64" + count_rf64},
    {"wav_file_of_known_length", rf64_header(long_bytes),
     STREAM " | \"$QUENVALE\" - long.wav && head -c 4 long.wav && \"$QUENVALE\" long.wav - | wc -c", 0,
     "RF64" + count_rf64},
    {"wav_through_standard_output", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - - > long.wav && head -c 4 long.wav && \"$QUENVALE\" long.wav - | wc -c", 0,
     "RF64" + count_rf64},
    // AIFF cannot hold it: refused before anything is written when the
    // length is known, else at the limit; nothing is left either way.
    {"aiff_of_known_length", rf64_header(long_bytes), STREAM " | \"$QUENVALE\" - long.aiff; s=$?; ls; exit $s", 2,
     "AIFF holds at most 4294963199 bytes of audio"},
    {"aiff_of_unknown_length", wav_header(0xFFFFFFFF, 0xFFFFFFFF),
     STREAM " | \"$QUENVALE\" - long.aiff; s=$?; ls; exit $s", 1, "holds at most 4294963199 bytes of audio"},
};

#undef STREAM

INSTANTIATE_TEST_SUITE_P(Cases, LongInput, ::testing::ValuesIn(size_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
