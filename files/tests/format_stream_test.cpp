// SPDX-License-Identifier: MIT
// Every format through a pipe: each --type either streams and reads back
// whole from a pipe (by the command itself, and by ffmpeg where it reads
// that format from one), or is refused before a byte is written; each format
// the command reads from a file it reads from a pipe alike; and WAV chunks
// before and after the samples are read the same from a pipe as from a file.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

constexpr int rate = 48000; // one that every codec takes
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// These parameters leave every sample as it is, so lossless formats must
// come back exactly.
const std::string transparent = "--threshold-gain 0 --feedback 0 --offset 50";

struct type_case {
    const char *type;
    bool streams;
    bool lossless;
    const char *ffmpeg_format; // what ffmpeg reads it from a pipe as; "" where it cannot
};

void PrintTo(const type_case &c, std::ostream *out) { *out << c.type; }

class TypeToAPipe : public ::testing::TestWithParam<type_case> {};

TEST_P(TypeToAPipe, StreamsAndReadsBackWholeOrIsRefusedUpFront) {
    const type_case &c = GetParam();
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(30000, 2);
    write_audio(folder.path("in.wav"), input, 2, rate, wav16);
    const std::string type = c.type;
    const command_result result = run_shell("\"$QUENVALE\" " + transparent + " -t " + type +
                                                " in.wav - | cat > stream; echo $? > status; "
                                                "\"$QUENVALE\" " +
                                                transparent +
                                                " - back.wav < /dev/null 2>/dev/null; "
                                                "cat stream | \"$QUENVALE\" " +
                                                transparent + " - back.wav",
                                            folder.root());
    if (!c.streams) {
        EXPECT_EQ(read_bytes(folder.path("stream")), "") << "bytes went out before the refusal";
        EXPECT_NE(result.err.find("quenvale: --type: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("cannot go through a pipe and be read back whole; the formats that can are wav, "
                                  "rf64, au, snd, flac, ogg, oga, opus, mp3\n"),
                  std::string::npos)
            << result.err;
        return;
    }
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Lossy codecs may add up to a few frames of their own at the ends (an
    // MP3 in a stream cannot have its padding noted in its first frame).
    const auto whole = [&](sf_count_t frames) {
        return c.lossless ? frames == 30000 : frames >= 30000 - 2000 && frames <= 30000 + 4 * 1152;
    };
    const decoded_audio back = read_audio(folder.path("back.wav"));
    EXPECT_TRUE(whole(back.info.frames)) << back.info.frames;
    if (c.lossless) {
        EXPECT_EQ(back.samples, input);
    }
    if (*c.ffmpeg_format == '\0') return;
    const command_result ffmpeg = run_shell(std::string("cat stream | ffmpeg -v error -f ") + c.ffmpeg_format +
                                                " -i - -c:a pcm_s16le -y by-ffmpeg.wav",
                                            folder.root());
    ASSERT_EQ(ffmpeg.exit_code, 0) << ffmpeg.err;
    const decoded_audio by_ffmpeg = read_audio(folder.path("by-ffmpeg.wav"));
    EXPECT_TRUE(whole(by_ffmpeg.info.frames)) << by_ffmpeg.info.frames;
    if (c.lossless) {
        EXPECT_EQ(by_ffmpeg.samples, input);
    }
}

const type_case type_cases[] = {
    {"wav", true, true, "wav"},  {"rf64", true, true, "wav"},  {"au", true, true, "au"},
    {"snd", true, true, "au"},   {"flac", true, true, "flac"}, {"ogg", true, false, "ogg"},
    {"oga", true, false, "ogg"}, {"opus", true, false, "ogg"}, {"w64", false, true, ""},
    {"aiff", false, true, ""},   {"aif", false, true, ""},     {"aifc", false, true, ""},
    {"caf", false, true, ""},    {"mp3", true, false, "mp3"},
};

INSTANTIATE_TEST_SUITE_P(Types, TypeToAPipe, ::testing::ValuesIn(type_cases),
                         [](const auto &info) { return std::string(info.param.type); });

// Names that would not deliver their format, and a rate a codec cannot take,
// are refused before any work.
TEST(TypeRefusal, NamesAndRatesThatCannotDeliver) {
    struct refusal {
        const char *options;
        const char *says;
    };
    const refusal cases[] = {
        {"-t xi", "quenvale: --type \"xi\": not a format quenvale writes; --type takes wav, rf64, w64, aiff, aif, "
                  "aifc, au, snd, caf, flac, ogg, oga, opus, mp3\n"},
        {"-t htk", "quenvale: --type \"htk\": not a format quenvale writes"},
        {"-t opus", "quenvale: --type: Opus takes only 8000, 12000, 16000, 24000 or 48000 Hz, and the input is 44100 "
                    "Hz; resample it first, or choose another format\n"},
        {"-t opus --output-dir o in48.wav", "quenvale: in.wav: --type: Opus takes only 8000, 12000, 16000, 24000 or "
                                            "48000 Hz, and the input is 44100 Hz"},
    };
    for (const refusal &c : cases) {
        scratch_folder folder;
        write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
        write_audio(folder.path("in48.wav"), test_signal(3000, 2), 2, 48000, wav16);
        const auto before = folder.snapshot();
        const command_result result =
            run_shell(std::string("\"$QUENVALE\" ") + c.options + " in.wav out.x", folder.root());
        EXPECT_EQ(result.exit_code, 2) << c.options;
        EXPECT_TRUE(result.err.starts_with(c.says)) << result.err;
        EXPECT_TRUE(folder.snapshot() == before) << c.options;
    }
}

struct read_case {
    const char *name;
    int format;
};

void PrintTo(const read_case &c, std::ostream *out) { *out << c.name; }

class ReadFromAPipe : public ::testing::TestWithParam<read_case> {};

TEST_P(ReadFromAPipe, GivesWhatTheFileGives) {
    const read_case &c = GetParam();
    scratch_folder folder;
    write_audio(folder.path(std::string("in.") + c.name), test_signal(30000, 2), 2, rate, c.format);
    const command_result result = run_shell(std::string("\"$QUENVALE\" in.") + c.name + " from-file.wav && cat in." +
                                                c.name + " | \"$QUENVALE\" - from-pipe.wav",
                                            folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("from-pipe.wav")), read_bytes(folder.path("from-file.wav")));
}

const read_case read_cases[] = {
    {"wav", wav16},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"au", SF_FORMAT_AU | SF_FORMAT_FLOAT},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {"voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
    {"paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16},
    {"avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16},
    {"pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16},
    {"nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16},
    {"ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    // These decode their first block while the header is read.
    {"wav_ima_adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    {"wav_ms_adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
};

INSTANTIATE_TEST_SUITE_P(Formats, ReadFromAPipe, ::testing::ValuesIn(read_cases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string le32(uint64_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string chunk(const std::string &tag, const std::string &body) {
    return tag + le32(body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// A recorder's WAV: the format, then broadcast, iXML and ID3 chunks larger
// than any head kept in memory, the samples, and a chunk after them. `size`
// is the data chunk's size field; `cut` bytes are dropped from the end.
std::string recorder_wav(const std::string &samples, uint64_t size, std::size_t cut = 0) {
    std::string format =
        std::string("\x01\x00\x02\x00", 4) + le32(rate) + le32(rate * 4) + std::string("\x04\x00\x10\x00", 4);
    std::string body = "WAVE" + chunk("bext", std::string(70001, 'b')) + chunk("fmt ", format) +
                       chunk("iXML", std::string(200000, 'x')) + chunk("id3 ", std::string(5000, 'i')) + "data" +
                       le32(size) + samples + chunk("LIST", "INFOISFT" + le32(6) + std::string("quenv\0", 6));
    std::string file = "RIFF" + le32(body.size()) + body;
    file.resize(file.size() - cut);
    return file;
}

// A pipe and a file give the same output; the sizes that mean "unknown"
// still read to the end of the stream.
TEST(WavFromAPipe, ChunksOfAnySizeBeforeAndAfterTheSamples) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(20000, 2);
    const std::string samples(reinterpret_cast<const char *>(input.data()), input.size() * 2);
    struct size_case {
        const char *name;
        uint64_t size;
        bool reads_the_list_chunk_as_audio;
    };
    const size_case cases[] = {
        {"true_size", samples.size(), false},
        {"zero", 0, true},
        {"all_ones", 0xFFFFFFFF, true},
        {"sox_stream_marker", 0x7FFFF000, true},
    };
    for (const size_case &c : cases) {
        write_bytes(folder.path("rec.wav"), recorder_wav(samples, c.size));
        const command_result result =
            run_shell("cat rec.wav | \"$QUENVALE\" - - > piped.wav && \"$QUENVALE\" rec.wav named.wav", folder.root());
        ASSERT_EQ(result.exit_code, 0) << c.name << ": " << result.err;
        const std::vector<int16_t> piped = read_audio(folder.path("piped.wav")).samples;
        if (!c.reads_the_list_chunk_as_audio) {
            EXPECT_EQ(piped, library_render(input)) << c.name;
            EXPECT_EQ(read_bytes(folder.path("piped.wav")), read_bytes(folder.path("named.wav"))) << c.name;
        } else {
            ASSERT_GE(piped.size(), input.size()) << c.name;
            EXPECT_EQ(std::vector<int16_t>(piped.begin(), piped.begin() + static_cast<long>(input.size())),
                      library_render(input))
                << c.name;
        }
    }
}

// RF64 from a pipe takes its sizes from ds64, and a stream that ends before
// the size its header gives is cut short, as a file would be.
TEST(WavFromAPipe, Rf64SizesAndAStreamCutShort) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(20000, 2);
    write_audio(folder.path("in.rf64"), input, 2, rate, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    std::string rf64 = read_bytes(folder.path("in.rf64"));
    rf64 += chunk("LIST", "INFOISFT" + le32(6) + std::string("quenv\0", 6));
    write_bytes(folder.path("in.rf64"), rf64);
    const std::string samples(reinterpret_cast<const char *>(input.data()), input.size() * 2);
    write_bytes(folder.path("cut.wav"), recorder_wav(samples, samples.size(), 30000));
    const command_result result =
        run_shell("cat in.rf64 | \"$QUENVALE\" - out.wav && cat cut.wav | \"$QUENVALE\" - cut-out.wav", folder.root());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(input));
    EXPECT_EQ(result.err,
              "quenvale: standard input: is truncated: its header declares 80000 bytes of audio, the stream "
              "held " +
                  std::to_string(80000 - (30000 - 26)) + "; nothing was written\n");
}

// Metadata past 64 KiB before the samples (cover art, padding, a long
// comment, a large chunk): every format reads from a pipe as from the file.
struct metadata_case {
    const char *name;
    const char *make; // run by sh in a folder with in.wav; makes the file named next
    const char *file;
};

void PrintTo(const metadata_case &c, std::ostream *out) { *out << c.name; }

std::string be(uint64_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A chunk of `size` bytes put before the samples of an AIFF or a CAF.
void insert_chunk_before_samples(const std::string &path) {
    std::string bytes = read_bytes(path);
    if (bytes.starts_with("FORM")) {
        const std::size_t at = bytes.find("SSND");
        bytes.insert(at, "APPL" + be(200000, 4) + std::string(200000, 'a'));
        bytes.replace(4, 4, be(bytes.size() - 8, 4));
    } else {
        const std::size_t at = bytes.find("data");
        bytes.insert(at, "free" + be(200000, 8) + std::string(200000, '\0'));
    }
    write_bytes(path, bytes);
}

class MetadataFromAPipe : public ::testing::TestWithParam<metadata_case> {};

TEST_P(MetadataFromAPipe, OfAnySizeReadsAsTheFile) {
    const metadata_case &c = GetParam();
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(30000, 2), 2, rate, wav16);
    write_audio(folder.path("in.aiff"), test_signal(30000, 2), 2, rate, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    write_audio(folder.path("in.caf"), test_signal(30000, 2), 2, rate, SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    insert_chunk_before_samples(folder.path("in.aiff"));
    insert_chunk_before_samples(folder.path("in.caf"));
    const command_result made = run_shell(c.make, folder.root());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string file = c.file;
    const command_result result = run_shell(
        "\"$QUENVALE\" " + file + " from-file.wav && cat " + file + " | \"$QUENVALE\" - from-pipe.wav", folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("from-pipe.wav")), read_bytes(folder.path("from-file.wav")));
}

#define COVER                                                                                                          \
    "head -c 120000 /dev/urandom > noise.rgb && ffmpeg -v error -f rawvideo -pix_fmt rgb24 -s 200x200 -i noise.rgb "   \
    "-frames:v 1 cover.png && "

const metadata_case metadata_cases[] = {
    {"flac_with_cover_art",
     COVER
     "ffmpeg -v error -i in.wav -i cover.png -map 0 -map 1 -c:a flac -c:v copy -disposition:v attached_pic x.flac",
     "x.flac"},
    {"mp3_with_a_large_id3v2_tag",
     COVER "ffmpeg -v error -i in.wav -i cover.png -map 0 -map 1 -c:a libmp3lame -c:v copy -id3v2_version 3 x.mp3",
     "x.mp3"},
    {"ogg_with_a_long_comment",
     "ffmpeg -v error -i in.wav -c:a libvorbis -metadata comment=\"$(head -c 120000 /dev/zero | tr '\\0' x)\" x.ogg",
     "x.ogg"},
    {"aiff_with_a_large_chunk_before_the_samples", "true", "in.aiff"},
    {"caf_with_a_large_chunk_before_the_samples", "true", "in.caf"},
};

#undef COVER

INSTANTIATE_TEST_SUITE_P(Cases, MetadataFromAPipe, ::testing::ValuesIn(metadata_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Some taggers put an ID3v2 tag before RIFF; the WAV after it is read whole,
// as a file and from a pipe.
TEST(WavAfterAnId3Tag, ReadsAsTheWavAlone) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(30000, 2), 2, rate, wav16);
    const command_result result =
        run_shell("printf 'ID3\\4\\0\\0\\0\\0\\1\\0' > x.wav && head -c 128 /dev/zero >> x.wav && "
                  "cat in.wav >> x.wav && \"$QUENVALE\" in.wav plain.wav && "
                  "\"$QUENVALE\" x.wav from-file.wav && cat x.wav | \"$QUENVALE\" - from-pipe.wav",
                  folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("from-file.wav")), read_bytes(folder.path("plain.wav")));
    EXPECT_EQ(read_bytes(folder.path("from-pipe.wav")), read_bytes(folder.path("plain.wav")));
}

} // namespace
