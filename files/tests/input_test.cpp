// SPDX-License-Identifier: MIT
// Inputs are whole or refused, an empty one gives an empty output, and
// floating-point samples take the one scale that the plug-ins use.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Builds small audio files, runs the quenvale command on them and compares its exit code, error
// text or decoded output with values worked out in the test. Each test owns a scratch_folder, so
// no files pass from one test to another. Tables of cases drive the parameterised tests, and the
// expected samples come from a table, from library_render or from a second run on an equivalent
// input. Where the conversion to 16 bits is what matters, the transparent parameters switch the
// effect's influence off, so that a difference in the output can only come from the conversion.
constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// At two 16-bit channels a frame takes 4 bytes, so the samples fill 12000 bytes; a fifth of that,
// 2400 bytes, is a whole 600 frames.
constexpr int frames = 3000;

// The name serves both as the file's extension and as the test's name, so it may hold only
// letters, digits and underscores and must be unique in the table.
struct cut_case {
    const char *name;
    int format;
};

// GoogleTest finds this overload by the argument's type and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const cut_case &c, std::ostream *out) { *out << c.name; }

class CutShort : public ::testing::TestWithParam<cut_case> {};

// The last fifth of the samples is gone; the header still declares all of them.
TEST_P(CutShort, IsRefusedWithBothSizes) {
    scratch_folder folder;
    const std::string path = folder.path(std::string("cut.") + GetParam().name);
    write_audio(path, test_signal(frames, 2), 2, rate, GetParam().format);
    std::string bytes = read_bytes(path);
    // Looks for the last 8 bytes of the signal, its last two frames, which start at byte 11992 of
    // the samples. This works without knowing any container's layout, but needs test_signal to
    // return the same samples on every call and the file to store them in the machine's byte
    // order.
    const std::size_t data_end =
        bytes.find(std::string(reinterpret_cast<const char *>(test_signal(frames, 2).data()) + 4 * frames - 8, 8));
    ASSERT_NE(data_end, std::string::npos) << "the last frames are stored as written";
    // Keeps everything up to the end of the samples less 2400 bytes, leaving 9600 of 12000.
    // Anything the container puts after the samples goes too.
    bytes.resize(data_end + 8 - 4 * frames / 5);
    write_bytes(path, bytes);
    // An output that already exists, with other content than the input, lets the snapshots show
    // that a refused run leaves it alone.
    write_audio(folder.path("out.wav"), test_signal(10, 2, 7), 2, rate, wav16);
    const auto before = folder.snapshot();

    const command_result result = run_quenvale({path, folder.path("out.wav")});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const std::string declared = std::to_string(4 * frames), held = std::to_string(4 * frames - 4 * frames / 5);
    EXPECT_EQ(result.err, "quenvale: " + path + ": is truncated: its header declares " + declared +
                              " bytes of audio, the file holds " + held + "\n");
    EXPECT_EQ(folder.snapshot(), before);
}

// Little-endian samples throughout, so that the end of the data can be found
// by its bytes; big-endian formats are asked for in little-endian where they
// allow it (AIFC "sowt").
const cut_case cut_cases[] = {
    {"wav", wav16},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
    {"aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
    {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
};

INSTANTIATE_TEST_SUITE_P(Formats, CutShort, ::testing::ValuesIn(cut_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Appends the tag, the body's size as four bytes with the lowest first (12000 becomes E0 2E 00 00)
// and the body. No pad byte follows, so a body must have an even length to keep the next RIFF
// chunk aligned.
void append_chunk(std::string &bytes, const char *tag, const std::string &body) {
    bytes += tag;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(body.size() >> (8 * i));
    bytes += body;
}

// Big-endian AIFF, and a WAV whose data chunk comes after many unknown ones,
// further than libsndfile's log reports.
TEST(CutShort, AiffAndAWavWithManyChunksBeforeTheData) {
    scratch_folder folder;
    write_audio(folder.path("cut.aiff"), test_signal(frames, 2), 2, rate, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    std::string aiff = read_bytes(folder.path("cut.aiff"));
    // The search by bytes does not suit big-endian samples, so the cut is simply made from the
    // end, and only the fixed part of the message is checked below.
    aiff.resize(aiff.size() - 400);
    write_bytes(folder.path("cut.aiff"), aiff);

    std::string wav = read_bytes([&] {
        write_audio(folder.path("whole.wav"), test_signal(frames, 2), 2, rate, wav16);
        return folder.path("whole.wav");
    }());
    // Relies on the plain WAV layout: 12 bytes of RIFF header, a 24-byte format chunk, 8 bytes of
    // data header, then samples from byte 44 to the end.
    const std::string format_chunk = wav.substr(12, 24), samples = wav.substr(44);
    std::string body = "WAVE" + format_chunk;
    // Each chunk takes 14 bytes, 8 of header and 6 of body, which puts 42000 bytes between the
    // format and the data.
    for (int i = 0; i < 3000; ++i) append_chunk(body, "zzzz", std::string(6, static_cast<char>(i)));
    append_chunk(body, "data", samples);
    std::string many;
    append_chunk(many, "RIFF", body);
    write_bytes(folder.path("chunks.wav"), many);
    // The intact file has to pass first; otherwise the refusal below could come from the many
    // chunks and not from the cut.
    const command_result whole = run_quenvale({folder.path("chunks.wav"), folder.path("out.wav")});
    EXPECT_EQ(whole.exit_code, 0) << whole.err;
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(test_signal(frames, 2)));
    // The data chunk is last, so all 1000 bytes come out of the samples while both size fields
    // keep their old values.
    many.resize(many.size() - 1000);
    write_bytes(folder.path("chunks.wav"), many);

    for (const char *name : {"cut.aiff", "chunks.wav"}) {
        const command_result result = run_quenvale({folder.path(name), folder.path("out.wav")});
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_NE(result.err.find("is truncated: its header declares"), std::string::npos) << result.err;
    }
}

// With these parameters the effect leaves every sample as it is, so the
// output shows the conversion alone.
const std::vector<std::string> transparent = {"--threshold-gain", "0", "--feedback", "0", "--offset", "50"};

struct conversion_case {
    double value;
    int16_t sample;
};

// One 16-bit step on the floating-point scale. It is a power of two, so the halves in the table
// are exact even as floats and really test ties.
constexpr double step = 1.0 / 32768;
const conversion_case conversions[] = {
    {0.5 * step, 1},
    {-0.5 * step, -1},
    {2.5 * step, 3},
    {-2.5 * step, -3},
    {0.49 * step, 0},
    {1.5 * step, 2},
    {-1.5 * step, -2},
    {1000 * step, 1000},
    {1.0, 32767},
    {-1.0, -32768},
    {32767 * step, 32767},
    {1.7, 32767},
    {-2.5, -32768},
    {std::numeric_limits<double>::quiet_NaN(), 0},
    {std::numeric_limits<double>::infinity(), 32767},
    {-std::numeric_limits<double>::infinity(), -32768},
};

TEST(FloatInput, FloatAndDoubleFilesTakeTheOneScale) {
    scratch_folder folder;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<int16_t> expected;
    for (const conversion_case &c : conversions) {
        // Both channels of a frame get the same value, so each table row makes one stereo frame.
        floats.insert(floats.end(), 2, static_cast<float>(c.value));
        doubles.insert(doubles.end(), 2, c.value);
        expected.insert(expected.end(), 2, c.sample);
    }
    write_audio_float(folder.path("float.wav"), floats, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_audio_double(folder.path("double.wav"), doubles, 2, rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    for (const char *name : {"float.wav", "double.wav"}) {
        std::vector<std::string> arguments = transparent;
        arguments.insert(arguments.end(), {folder.path(name), folder.path("out.wav")});
        const command_result result = run_quenvale(arguments);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(read_audio(folder.path("out.wav")).samples, expected) << name;
    }
}

TEST(FloatInput, SixteenBitFileAndItsFloatCopyRenderAlike) {
    scratch_folder folder;
    const std::vector<int16_t> samples = test_signal(20000, 2);
    std::vector<float> copy;
    copy.reserve(samples.size());
    // Exact for every int16_t, since a float has 24 bits of precision and the divisor is a power
    // of two.
    for (const int16_t sample : samples) copy.push_back(static_cast<float>(sample) / 32768.0f);
    write_audio(folder.path("in16.wav"), samples, 2, rate, wav16);
    write_audio_float(folder.path("in32.wav"), copy, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const char *name : {"in16.wav", "in32.wav"})
        ASSERT_EQ(run_quenvale({folder.path(name), folder.path(std::string("out-") + name)}).exit_code, 0);
    EXPECT_EQ(read_bytes(folder.path("out-in16.wav")), read_bytes(folder.path("out-in32.wav")));
    // Agreement between the two outputs alone would also hold if both were wrong in the same way.
    EXPECT_EQ(read_audio(folder.path("out-in32.wav")).samples, library_render(samples));
}

struct loud_lossy_case {
    const char *name;
    const char *encode; // run by sh: loud.wav into the file named next
    const char *file;
};

void PrintTo(const loud_lossy_case &c, std::ostream *out) { *out << c.name; }

// What libsndfile's decoder makes of `path`, as floats.
std::vector<float> decoded_floats(const std::string &path, SF_INFO &info) {
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    // The header's frame count only sizes the buffer; the vector then shrinks to what was really
    // decoded. A file that cannot be opened gives an empty vector, which the caller must check.
    samples.resize(static_cast<std::size_t>(sf_readf_float(file, samples.data(), info.frames) * info.channels));
    sf_close(file);
    return samples;
}

class LoudLossyInput : public ::testing::TestWithParam<loud_lossy_case> {};

// A clip that decodes past full scale clamps exactly as the same floats in a
// float file do, instead of wrapping around to the other sign.
TEST_P(LoudLossyInput, ClampsAsAFloatFileDoes) {
    scratch_folder folder;
    // The tones are normalised to full scale and raised by 4 dB, so the 16-bit file holds clipped
    // waves, whose flattened tops a lossy codec overshoots. Only the error text is kept, to
    // explain a failure to decode.
    const std::string made = run_shell(std::string("sox -R -n -r 48000 -c 2 -b 16 loud.wav synth 1 sine 440 sine 660 "
                                                   "gain -n 0 gain 4 2>/dev/null && ") +
                                           GetParam().encode,
                                       folder.root())
                                 .err;
    const std::string lossy = folder.path(GetParam().file);
    SF_INFO info{};
    const std::vector<float> floats = decoded_floats(lossy, info);
    ASSERT_FALSE(floats.empty()) << made;
    // Without a sample above 1.0 the clamping would never be exercised and the test would pass for
    // nothing.
    ASSERT_GT(*std::max_element(floats.begin(), floats.end()), 1.0f) << "the fixture does not go past full scale";
    write_audio_float(folder.path("float.wav"), floats, info.channels, info.samplerate,
                      SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const std::string &input : {lossy, folder.path("float.wav")}) {
        std::vector<std::string> arguments = transparent;
        arguments.insert(arguments.end(), {input, input + ".out.wav"});
        const command_result result = run_quenvale(arguments);
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    const std::vector<int16_t> read = read_audio(lossy + ".out.wav").samples;
    EXPECT_EQ(read, read_audio(folder.path("float.wav.out.wav")).samples);
    // Must hold before the loop, which uses one index for both vectors.
    ASSERT_EQ(read.size(), floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // Wrapping would turn 1.1, about 36045 steps, into -29491. Negative peaks are covered only
        // by the comparison with the float file's output.
        if (floats[i] >= 1.0f) {
            ASSERT_EQ(read[i], 32767) << "sample " << i;
        }
    }
}

const loud_lossy_case loud_lossy_cases[] = {
    {"vorbis", "sox loud.wav loud.ogg", "loud.ogg"},
    {"opus", "ffmpeg -v error -i loud.wav -c:a libopus loud.opus", "loud.opus"},
};

INSTANTIATE_TEST_SUITE_P(Codecs, LoudLossyInput, ::testing::ValuesIn(loud_lossy_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// No frames in, no frames out: a single run and a batch alike.
TEST(EmptyInput, GivesAZeroFrameOutput) {
    scratch_folder folder;
    write_audio(folder.path("silent.wav"), {}, 2, rate, wav16);
    write_audio(folder.path("silent.aiff"), {}, 1, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // The commands are joined by &&, so exit code 0 means that all three runs succeeded.
    const command_result result =
        run_shell("\"$QUENVALE\" silent.wav one.wav && \"$QUENVALE\" --output-dir out silent.wav "
                  "silent.aiff && cat silent.wav | \"$QUENVALE\" - - > piped.wav",
                  folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char *name : {"one.wav", "out/silent.wav", "out/silent.aiff", "piped.wav"}) {
        const decoded_audio output = read_audio(folder.path(name));
        EXPECT_EQ(output.info.frames, 0) << name;
        // This holds for silent.aiff too, although that input is mono.
        EXPECT_EQ(output.info.channels, 2) << name;
    }
    EXPECT_EQ(read_bytes(folder.path("out/silent.wav")), read_bytes(folder.path("one.wav")));
}

// `cat a.ogg b.ogg`: every link is read, as a file and from a pipe alike.
TEST(ChainedOgg, IsReadWholeAsAFileAndFromAPipe) {
    scratch_folder folder;
    constexpr int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    // The links differ in length, 2 and 3 seconds, so dropping one or reading one twice changes
    // the total. They share rate and channels, as a chain must to be accepted.
    write_audio(folder.path("a.ogg"), test_signal(2 * rate, 2), 2, rate, vorbis);
    write_audio(folder.path("b.ogg"), test_signal(3 * rate, 2), 2, rate, vorbis);
    const command_result result = run_shell("cat a.ogg b.ogg > chain.ogg && \"$QUENVALE\" chain.ogg from-file.wav && "
                                            "cat chain.ogg | \"$QUENVALE\" - from-pipe.wav",
                                            folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The expected length is counted from the links as decoded on their own, so it does not depend
    // on the codec keeping the signal's exact length.
    const sf_count_t links =
        read_audio(folder.path("a.ogg")).info.frames + read_audio(folder.path("b.ogg")).info.frames;
    EXPECT_EQ(read_audio(folder.path("from-file.wav")).info.frames, links);
    EXPECT_EQ(read_bytes(folder.path("from-pipe.wav")), read_bytes(folder.path("from-file.wav")));
}

} // namespace
