// SPDX-License-Identifier: MIT
// The command's output is the library's own render of the input's samples,
// whatever the block size, channel count, bit depth or container.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include <filesystem>

#include <string>

namespace {

constexpr int frames = 5000; // several default blocks and a ragged last one
constexpr int rate = 22050;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The same parameters go to library_render(), so a field added to host_params needs its option
// here too; otherwise the command would use its default while the library used the case's value.
std::vector<std::string> parameter_arguments(const host_params &p) {
    return {"--delay",
            std::to_string(p.delay),
            "--threshold-gain",
            std::to_string(p.threshold_gain),
            "--replacement-level",
            std::to_string(p.replacement_level),
            "--feedback",
            std::to_string(p.feedback),
            "--offset",
            std::to_string(p.offset)};
}

// Runs quenvale and expects silent success.
void expect_success(const std::vector<std::string> &arguments) {
    const command_result result = run_quenvale(arguments);
    // ASSERT leaves only this helper, not the test that called it. After a failed run the caller
    // goes on to read the output, so later failures may just follow from this one.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

void expect_stereo_16(const decoded_audio &audio, int sample_rate) {
    EXPECT_EQ(audio.info.channels, 2);
    EXPECT_EQ(audio.info.samplerate, sample_rate);
    // The mask drops the container bits, so the check holds for a 16-bit file of whatever
    // container.
    EXPECT_EQ(audio.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

// `params` goes to both the command and the library, `block` to the command alone: the block size
// must not alter a single sample.
struct render_case {
    const char *name;
    host_params params;
    std::vector<std::string> block; // extra arguments
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const render_case &c, std::ostream *out) { *out << c.name; }

class RenderThroughCli : public ::testing::TestWithParam<render_case> {};

TEST_P(RenderThroughCli, OutputIsTheLibrarysRender) {
    const render_case &c = GetParam();
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    write_audio(folder.path("in.wav"), input, 2, rate, wav16);

    std::vector<std::string> arguments = parameter_arguments(c.params);
    // An empty `block` leaves the command at its own default block size. The two paths come last,
    // input before output.
    arguments.insert(arguments.end(), c.block.begin(), c.block.end());
    arguments.insert(arguments.end(), {folder.path("in.wav"), folder.path("out.wav")});
    expect_success(arguments);

    const decoded_audio output = read_audio(folder.path("out.wav"));
    expect_stereo_16(output, rate);
    EXPECT_EQ(output.samples, library_render(input, c.params));
    // Just in.wav and out.wav may remain, so a third entry is a leftover.
    EXPECT_EQ(folder.snapshot().size(), 2u) << "a temporary file was left behind";
}

// With 5000 frames, blocks of 7 leave a last one of 2 frames, blocks of 89 leave 16 and blocks of
// 333 leave 5. A block of 65536 takes the whole file in one short read, and a block of 1 needs
// 5000 rounds.
const render_case render_cases[] = {
    {"defaults", default_params(), {}},
    {"block_of_one_frame", default_params(), {"--block", "1"}},
    {"block_of_seven_frames", default_params(), {"--block", "7"}},
    {"block_larger_than_the_file", default_params(), {"--block", "65536"}},
    {"long_delay_heavy_feedback", host_params{90, 3, 40, 127, 50}, {"--block", "89"}},
    {"wrapping_levels_and_offset", host_params{1, 100, 100, 64, 100}, {"--block", "333"}},
    {"smallest_values", host_params{1, 0, 0, 0, 0}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RenderThroughCli, ::testing::ValuesIn(render_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RenderThroughCliInput, MonoIsDuplicatedIntoBothChannels) {
    scratch_folder folder;
    const std::vector<int16_t> mono = test_signal(frames, 1);
    write_audio(folder.path("mono.wav"), mono, 1, rate, wav16);
    // No parameter options are given, and library_render() below gets no parameters either, so
    // this also needs the command's defaults to agree with the library's.
    expect_success({folder.path("mono.wav"), folder.path("out.wav")});
    const decoded_audio output = read_audio(folder.path("out.wav"));
    expect_stereo_16(output, rate);
    // The library is given the stereo form of the signal, each mono sample standing in both
    // channels.
    EXPECT_EQ(output.samples, library_render(duplicated(mono)));
}

TEST(RenderThroughCliInput, TwentyFourBitIsReadThroughLibsndfilesConversion) {
    scratch_folder folder;
    const std::string input = folder.path("in24.wav");
    std::vector<int32_t> wide(2 * frames);
    // The multiplication scatters the values and the mask clears the low 8 bits, since libsndfile
    // keeps a 24-bit sample in the top of a 32-bit int. For i = 1 the product is 0x9E3779B1 and
    // the sample 0x9E377900, a negative number.
    for (std::size_t i = 0; i < wide.size(); ++i) // every 24 bits in use, so any conversion but libsndfile's shows
        wide[i] = static_cast<int32_t>(static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF00u);
    write_audio_int(input, wide, 2, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    expect_success({input, folder.path("out.wav")});
    const decoded_audio output = read_audio(folder.path("out.wav"));
    expect_stereo_16(output, 96000);
    // The expected input is the same file read back as 16-bit samples, so the test does not spell
    // out a rounding rule of its own.
    EXPECT_EQ(output.samples, library_render(read_audio(input).samples));
}

TEST(RenderThroughCliInput, FloatIsScaledFromFullScaleAndClipped) {
    scratch_folder folder;
    const std::string input = folder.path("float.wav");
    std::vector<int16_t> expected = test_signal(frames, 2);
    std::vector<float> floats;
    floats.reserve(expected.size());
    // Dividing by 32768 is exact in a float, as 16 bits fit its 24-bit significand, so scaling
    // back must return the very same sample.
    for (const int16_t sample : expected) floats.push_back(static_cast<float>(sample) / 32768.0f);
    // The step is odd, so i is even and odd in turn and both channels are hit: sample 0 becomes
    // 1.7 and is expected as 32767, sample 97 becomes -2.5 and is expected as -32768.
    for (std::size_t i = 0; i < floats.size(); i += 97) { // some far beyond full scale
        floats[i] = i % 2 == 0 ? 1.7f : -2.5f;
        expected[i] = i % 2 == 0 ? 32767 : -32768;
    }
    write_audio_float(input, floats, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    expect_success({input, folder.path("out.wav")});
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(expected));
}

TEST(RenderThroughCliInput, SameFileAsInputAndOutputIsReplacedByItsRender) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    write_audio(folder.path("song.wav"), input, 2, rate, wav16);
    expect_success({"--block", "100", folder.path("song.wav"), folder.path("song.wav")});
    // The expected render comes from the samples kept in memory, since the file they were written
    // to has been replaced by now.
    EXPECT_EQ(read_audio(folder.path("song.wav")).samples, library_render(input));
    EXPECT_EQ(folder.snapshot().size(), 1u);
}

TEST(RenderThroughCliOutput, ReplacedFileKeepsItsPermissions) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(100, 2), 2, rate, wav16);
    write_audio(folder.path("out.wav"), test_signal(10, 2), 2, rate, wav16);
    // 0640 is neither the 0600 of a temporary file nor the 0644 a new file gets under umask 022,
    // so neither can pass for a kept mode.
    std::filesystem::permissions(folder.path("out.wav"), std::filesystem::perms(0640));
    expect_success({folder.path("in.wav"), folder.path("out.wav")});
    EXPECT_EQ(std::filesystem::status(folder.path("out.wav")).permissions(), std::filesystem::perms(0640));
    // A new file gets what the umask allows, not the temporary file's private 0600.
    const command_result result = run_quenvale({folder.path("in.wav"), folder.path("new.wav")}, [] { umask(022); });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // A new file starts from 0666, and umask 022 takes that to 0644. Setting the umask in the
    // child makes the result independent of the one the tests run under.
    EXPECT_EQ(std::filesystem::status(folder.path("new.wav")).permissions(), std::filesystem::perms(0644));
}

// `lossless` decides whether samples are compared: Vorbis does not give back the exact values, so
// its rows check only the container, channels and rate.
struct format_case {
    const char *output_name;
    int major_format;
    bool lossless;
};

void PrintTo(const format_case &c, std::ostream *out) { *out << c.output_name; }

class OutputFormat : public ::testing::TestWithParam<format_case> {};

TEST_P(OutputFormat, FollowsTheExtension) {
    const format_case &c = GetParam();
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    // The input is AIFF, so an output that merely kept its input's container would fail the rows
    // that expect another.
    write_audio(folder.path("in.aiff"), input, 2, rate, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    expect_success({folder.path("in.aiff"), folder.path(c.output_name)});
    const decoded_audio output = read_audio(folder.path(c.output_name));
    EXPECT_EQ(output.info.format & SF_FORMAT_TYPEMASK, c.major_format);
    EXPECT_EQ(output.info.channels, 2);
    EXPECT_EQ(output.info.samplerate, rate);
    if (c.lossless) {
        EXPECT_EQ(output.samples, library_render(input));
    }
}

// Upper and lower case count alike, and a name with an unknown extension or none at all gives WAV.
// That fallback is not for known formats the command does not write; those are refused, as the
// table further down shows.
const format_case format_cases[] = {
    {"out.wav", SF_FORMAT_WAV, true},      {"out.FLAC", SF_FORMAT_FLAC, true},
    {"out.aif", SF_FORMAT_AIFF, true},     {"out.au", SF_FORMAT_AU, true},
    {"out.ogg", SF_FORMAT_OGG, false},     {"out.unknown-kind", SF_FORMAT_WAV, true},
    {"no-extension", SF_FORMAT_WAV, true}, {"out.snd", SF_FORMAT_AU, true},
    {"out.SND", SF_FORMAT_AU, true},       {"out.aifc", SF_FORMAT_AIFF, true},
    {"out.oga", SF_FORMAT_OGG, false},     {"out.rf64", SF_FORMAT_RF64, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputFormat, ::testing::ValuesIn(format_cases), [](const auto &info) {
    std::string name = info.param.output_name;
    // GoogleTest does not accept dots or hyphens in a test name, so out.unknown-kind becomes
    // out_unknown_kind. Names must stay distinct afterwards: out.snd and out.SND still differ by
    // case, but two that differed only in punctuation would clash.
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// An MP3 carries the render and only the render: each run writes the same
// bytes, and they decode as the same render encoded from floats does (the
// encoder's choices differ by a little between the two routes, garbage fed
// to it by a lot).
TEST(OutputFormat, Mp3EncodesTheRenderAlone) {
    scratch_folder folder;
    const int mp3_rate = 44100;
    const std::vector<int16_t> input = test_signal(3 * mp3_rate, 2);
    write_audio(folder.path("in.wav"), input, 2, mp3_rate, wav16);
    expect_success({folder.path("in.wav"), folder.path("first.mp3")});
    expect_success({folder.path("in.wav"), folder.path("second.mp3")});
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full, as EXPECT_EQ
    // would.
    EXPECT_TRUE(read_bytes(folder.path("first.mp3")) == read_bytes(folder.path("second.mp3"))) << "two runs differ";

    const std::vector<int16_t> render = library_render(input);
    std::vector<float> as_floats(render.begin(), render.end());
    // Floating-point samples have full scale at 1.0, so the 16-bit values are brought down to that
    // range before encoding.
    for (float &sample : as_floats) sample /= 32768.0F;
    write_audio_float(folder.path("from-floats.mp3"), as_floats, 2, mp3_rate,
                      SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const decoded_audio ours = read_audio(folder.path("first.mp3"));
    const decoded_audio theirs = read_audio(folder.path("from-floats.mp3"));
    // The loop indexes both vectors by the length of the first, so a mismatch has to end the test
    // here.
    ASSERT_EQ(ours.samples.size(), theirs.samples.size());
    double squares = 0;
    for (size_t i = 0; i < ours.samples.size(); ++i) {
        const double difference = double(ours.samples[i]) - theirs.samples[i];
        squares += difference * difference;
    }
    // 327.68 is 1 % of 32768. A steady difference of 300 would pass and one of 400 would fail. Two
    // empty files would fail as well, because 0 / 0 gives NaN, which is not less than the limit.
    EXPECT_LT(std::sqrt(squares / double(ours.samples.size())), 327.68) << "RMS difference over 1 % of full scale";
}

// Extensions of formats the command does not write are refused before any
// work, with the list of those it does; so are rates a codec cannot take,
// with the reason, in a single run and in a batch.
struct extension_refusal {
    const char *name;
    const char *command; // run by sh in a folder with in.wav (44.1 kHz) and fast.wav (250 kHz)
    const char *says;
};

void PrintTo(const extension_refusal &c, std::ostream *out) { *out << c.name; }

class OutputRefusal : public ::testing::TestWithParam<extension_refusal> {};

TEST_P(OutputRefusal, IsUpFrontWithTheReason) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_audio(folder.path("fast.wav"), test_signal(3000, 2), 2, 250000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Taken once both inputs are in place, so whatever the command line adds and leaves behind
    // counts as a change.
    const auto before = folder.snapshot();
    const command_result result = run_shell(GetParam().command, folder.root());
    // These refusals end with status 2, unlike the status 1 expected for damaged inputs and failed
    // writes.
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_TRUE(folder.snapshot() == before) << "a file was made";
}

// A macro lets the compiler join this text to the literal before it in each row. The test searches
// for the result within the message, so the message may go on after "ogg".
#define NOT_WRITTEN " files; the extensions it writes are wav, rf64, w64, aiff, aif, aifc, au, snd, caf, flac, ogg"

// 65537 Hz is past 65535 and not a multiple of 10, so it breaks both halves of the FLAC rule. That
// row saves the command's status before rm overwrites it, and removes odd.wav so that the folder
// matches its snapshot. In the batch row, the output folder must not appear either.
const extension_refusal extension_refusals[] = {
    {"mp2", "\"$QUENVALE\" in.wav o.mp2", "o.mp2: quenvale does not write .mp2" NOT_WRITTEN},
    {"raw", "\"$QUENVALE\" in.wav o.raw", "o.raw: quenvale does not write .raw" NOT_WRITTEN},
    {"sd2", "\"$QUENVALE\" in.wav o.sd2", "o.sd2: quenvale does not write .sd2" NOT_WRITTEN},
    {"voc", "\"$QUENVALE\" in.wav o.voc", "o.voc: quenvale does not write .voc" NOT_WRITTEN},
    {"paf", "\"$QUENVALE\" in.wav o.paf", "o.paf: quenvale does not write .paf" NOT_WRITTEN},
    {"avr", "\"$QUENVALE\" in.wav o.avr", "o.avr: quenvale does not write .avr" NOT_WRITTEN},
    {"sf", "\"$QUENVALE\" in.wav o.sf", "o.sf: quenvale does not write .sf" NOT_WRITTEN},
    {"mat", "\"$QUENVALE\" in.wav o.mat", "o.mat: quenvale does not write .mat" NOT_WRITTEN},
    {"pvf", "\"$QUENVALE\" in.wav o.pvf", "o.pvf: quenvale does not write .pvf" NOT_WRITTEN},
    {"vorbis_past_200_khz", "\"$QUENVALE\" fast.wav o.ogg",
     "o.ogg: Ogg Vorbis takes at most 200000 Hz, and the input is 250000 Hz"},
    {"flac_at_an_odd_rate_past_65535_hz",
     "sox fast.wav -r 65537 odd.wav && \"$QUENVALE\" odd.wav o.flac; s=$?; rm odd.wav; exit $s",
     "o.flac: FLAC takes up to 65535 Hz, or a multiple of 10 Hz up to 655350 Hz, and the input is 65537 Hz"},
    {"vorbis_past_200_khz_in_a_batch", "\"$QUENVALE\" -t ogg --output-dir out fast.wav",
     "Ogg Vorbis takes at most 200000 Hz, and the input is 250000 Hz"},
};

#undef NOT_WRITTEN

INSTANTIATE_TEST_SUITE_P(Cases, OutputRefusal, ::testing::ValuesIn(extension_refusals),
                         [](const auto &info) { return std::string(info.param.name); });

// A batch keeps an input's extension where the command writes that format.
TEST(OutputFormat, BatchKeepsAnExtensionFromTheTable) {
    scratch_folder folder;
    write_audio(folder.path("x.snd"), test_signal(3000, 2), 2, rate, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    write_audio(folder.path("y.voc"), test_signal(3000, 2), 2, rate, SF_FORMAT_VOC | SF_FORMAT_PCM_16);
    // The test does not make the `out` folder itself, so the command has to.
    expect_success({"--output-dir", folder.path("out"), folder.path("x.snd"), folder.path("y.voc")});
    EXPECT_EQ(read_audio(folder.path("out/x.snd")).info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AU);
    // VOC can be read but is not written, so the batch changes the extension to .wav, whereas an
    // output named .voc outright is refused.
    EXPECT_EQ(read_audio(folder.path("out/y.wav")).info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
}

} // namespace
