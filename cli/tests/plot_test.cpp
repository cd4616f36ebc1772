// SPDX-License-Identifier: MIT
// The picture (--plot): drawn beside the audio, for any length and any name,
// and quietly on a machine without fontconfig's configuration.
#include "audio_fixture.h"
#include "command.h"
#include "png_check.h"
#include "reference_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

TEST(Plot, WritesAPictureBesideTheAudio) {
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(30000, 2);
    write_audio(folder.path("in.wav"), input, 2, 48000, wav16);
    const command_result result =
        run_quenvale({"--plot", folder.path("in.png"), folder.path("in.wav"), folder.path("out.wav")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_png(folder.path("in.png"));
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(input));
    EXPECT_EQ(folder.snapshot().size(), 3u);
}

// Inside a private mount namespace an empty tmpfs hides fontconfig's
// configuration, as on a machine that has none; the real /etc is untouched.
TEST(Plot, NothingOnStderrWithoutFontconfigsConfiguration) {
    std::string unshare;
    for (const char *candidate : {"unshare --mount", "unshare --user --map-root-user --mount"})
        if (unshare.empty() && run_shell(std::string(candidate) + " true", "/").exit_code == 0) unshare = candidate;
    if (unshare.empty()) GTEST_SKIP() << "no private mount namespace can be made here";
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 48000, wav16);
    const command_result result = run_shell(
        unshare + " sh -c 'mount -t tmpfs none /etc/fonts && exec \"$QUENVALE\" --plot in.png in.wav out.wav'",
        folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_png(folder.path("in.png"));
}

struct short_input {
    const char *name;
    int frames;
    const char *script; // run by sh in the folder that holds in.wav
};

void PrintTo(const short_input &c, std::ostream *out) { *out << c.name; }

class PlotOfAShortInput : public ::testing::TestWithParam<short_input> {};

// Shorter than the close-up, down to no frames at all: the picture is drawn,
// with empty lanes when there is nothing to show.
TEST_P(PlotOfAShortInput, IsDrawn) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(GetParam().frames, 1), 1, 8000, wav16);
    const command_result result = run_shell(GetParam().script, folder.root());
    EXPECT_EQ(result.signal, 0);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    expect_png(folder.path("in.png"));
}

const short_input short_inputs[] = {
    {"three_frames", 3, "\"$QUENVALE\" --plot in.png in.wav out.wav"},
    {"one_frame", 1, "\"$QUENVALE\" --plot in.png in.wav out.wav"},
    {"no_frames", 0, "\"$QUENVALE\" --plot in.png in.wav out.wav"},
    {"no_frames_through_pipes", 0, "\"$QUENVALE\" --plot in.png - - < in.wav > out.wav"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlotOfAShortInput, ::testing::ValuesIn(short_inputs),
                         [](const auto &info) { return std::string(info.param.name); });

// Names that are not UTF-8, for the input, the output and the picture: the
// run succeeds, and the caption shows the bytes escaped, exactly as a name
// that spells the escape out in ASCII is drawn.
TEST(Plot, NamesThatAreNotUtf8AreShownEscaped) {
    scratch_folder folder;
    write_audio(folder.path("caf\xe9.wav"), test_signal(3000, 2), 2, 48000, wav16);
    write_audio(folder.path("caf\\xE9.wav"), test_signal(3000, 2), 2, 48000, wav16);
    for (const char *name : {"caf\xe9.wav", "caf\\xE9.wav"}) {
        std::filesystem::create_directory(folder.path(std::string("run-") + name));
        const command_result result =
            run_quenvale({"--plot", folder.path(std::string("run-") + name + "/p\xff.png"), folder.path(name),
                          folder.path(std::string("run-") + name + "/o\xfe.wav")});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        expect_png(folder.path(std::string("run-") + name + "/p\xff.png"));
    }
    EXPECT_EQ(read_bytes(folder.path("run-caf\xe9.wav/p\xff.png")),
              read_bytes(folder.path("run-caf\\xE9.wav/p\xff.png")));
}

} // namespace
