// SPDX-License-Identifier: MIT
// The picture, the demo, and what the command says about itself.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "parameter_table.h"

namespace {

// Checks the picture option, the demo, the informational options and what happens when writing
// fails part way. Pictures are decoded with cairo through expect_png, and audio is compared with
// what the library renders from the same samples. Failures are provoked with a file-size limit set
// in the child just before exec, so the test process itself is not limited. The tests of failing
// runs take a folder snapshot before the command and expect the same one after it, or look at the
// error text.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Decodes the whole PNG, not just its signature.
void expect_png(const std::string &path) {
    // For a file it cannot read, cairo returns a surface in an error state and not a null pointer,
    // so the calls below are valid in that case too and the status tells what went wrong.
    cairo_surface_t *image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
    EXPECT_GE(cairo_image_surface_get_width(image), 800) << path;
    EXPECT_GE(cairo_image_surface_get_height(image), 600) << path;
    cairo_surface_destroy(image);
}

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
    // The input, the picture and the output, with nothing temporary beside them.
    EXPECT_EQ(folder.snapshot().size(), 3u);
}

// Inside a private mount namespace an empty tmpfs hides fontconfig's
// configuration, as on a machine that has none; the real /etc is untouched.
TEST(Plot, NothingOnStderrWithoutFontconfigsConfiguration) {
    std::string unshare;
    // Tries a plain mount namespace first, which needs privileges, then one inside a new user
    // namespace. The first that can run "true" is kept, and the emptiness test skips the rest.
    for (const char *candidate : {"unshare --mount", "unshare --user --map-root-user --mount"})
        if (unshare.empty() && run_shell(std::string(candidate) + " true", "/").exit_code == 0) unshare = candidate;
    if (unshare.empty()) GTEST_SKIP() << "no private mount namespace can be made here";
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 48000, wav16);
    // The && lets the command run only if the mount succeeded; otherwise the script fails and the
    // exit code check reports it.
    const command_result result = run_shell(
        unshare + " sh -c 'mount -t tmpfs none /etc/fonts && exec \"$QUENVALE\" --plot in.png in.wav out.wav'",
        folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_png(folder.path("in.png"));
}

TEST(Plot, HandlesAFileShorterThanTheCloseUp) {
    scratch_folder folder;
    // Three mono frames at 8000 Hz, which is less than half a millisecond of sound.
    write_audio(folder.path("in.wav"), test_signal(3, 1), 1, 8000, wav16);
    const command_result result =
        run_quenvale({"--plot", folder.path("in.png"), folder.path("in.wav"), folder.path("out.wav")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    expect_png(folder.path("in.png"));
}

TEST(Demo, WritesItsThreeFilesTheSameEveryTime) {
    scratch_folder folder;
    const command_result first = run_quenvale({"--demo", folder.path("first")});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    for (const char *name : {"demo-in.wav", "demo-out.wav", "demo.png"})
        EXPECT_NE(first.out.find(folder.path("first/") + name), std::string::npos) << first.out;

    const decoded_audio input = read_audio(folder.path("first/demo-in.wav"));
    EXPECT_EQ(input.info.channels, 2);
    // At least two seconds of audio, whatever sample rate the demo uses.
    EXPECT_GE(input.info.frames, 2 * input.info.samplerate);
    EXPECT_EQ(read_audio(folder.path("first/demo-out.wav")).samples, library_render(input.samples));
    expect_png(folder.path("first/demo.png"));

    // The second run goes to another folder, so the files can be compared side by side. Only the
    // two audio files are compared byte for byte.
    const command_result second = run_quenvale({"--demo", folder.path("second")});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    for (const char *name : {"demo-in.wav", "demo-out.wav"})
        EXPECT_EQ(read_bytes(folder.path("second/") + name), read_bytes(folder.path("first/") + name)) << name;
}

TEST(SelfDescription, ParamsListsTheLibrarysRangesAndTheDefaults) {
    const command_result result = run_quenvale({"--params"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The expected ranges come from the library itself and the defaults from the parameter table,
    // so the printed text is checked against both sources.
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    library_under_test().minmax(mins, maxs);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        std::string option = std::string("--") + quenvale::parameter_table[i].symbol;
        // Symbols are spelled with underscores and options with hyphens: a symbol a_b is looked up
        // as --a-b.
        std::replace(option.begin(), option.end(), '_', '-');
        const std::size_t at = result.out.find(option);
        ASSERT_NE(at, std::string::npos) << option;
        // Reading starts just after the option's name, where three whole numbers must follow in
        // this order: minimum, maximum, default.
        std::istringstream row(result.out.substr(at + option.size()));
        int minimum, maximum, default_value;
        row >> minimum >> maximum >> default_value;
        EXPECT_EQ(minimum, mins[i]) << option;
        EXPECT_EQ(maximum, maxs[i]) << option;
        EXPECT_EQ(default_value, quenvale::parameter_table[i].default_value) << option;
    }
}

TEST(SelfDescription, VersionIsTheProjects) {
    const command_result result = run_quenvale({"--version"});
    EXPECT_EQ(result.exit_code, 0);
    // The literals are joined at compile time, so PROJECT_VERSION must be defined as a quoted
    // string.
    EXPECT_EQ(result.out, "quenvale " PROJECT_VERSION "\n");
}

TEST(SelfDescription, HelpShowsTheDefaults) {
    const command_result result = run_quenvale({"--help"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("--offset INT=50"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("--block"), std::string::npos) << result.out;
    // The newline is part of the expected text, so wrapping this paragraph of the help differently
    // fails the test.
    EXPECT_NE(result.out.find("an interrupted run (SIGINT,\nSIGTERM, SIGHUP, SIGQUIT) ends by that signal"),
              std::string::npos)
        << result.out;
}

// Standard output may fail like any file: here it appends to a file already at
// the file-size limit, which stderr's capture stays below. SIGXFSZ is
// ignored, as the command does itself.
TEST(SelfDescription, WriteErrorsOnStandardOutputAreReported) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
    // The file is exactly as long as the limit set below. Appending starts at offset 1000, so not
    // even one more byte fits.
    write_bytes(folder.path("stdout"), std::string(1000, 'x'));
    const std::vector<std::vector<std::string>> commands = {
        {"--params"}, {"--presets"}, {"--help"}, {"--version"}, {folder.path("in.wav"), "-"}};
    for (const std::vector<std::string> &arguments : commands) {
        const command_result result = run_quenvale(arguments, [&] {
            // An ignored signal stays ignored across exec. With the default action, the first
            // write over the limit would kill the process; ignored, the write fails with "File too
            // large".
            std::signal(SIGXFSZ, SIG_IGN);
            const int file = open(folder.path("stdout").c_str(), O_WRONLY | O_APPEND);
            dup2(file, STDOUT_FILENO);
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(result.exit_code, 1) << arguments[0];
        EXPECT_TRUE(result.err.starts_with("quenvale: ")) << result.err;
        EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
        // One newline means one line: the failure is reported once, even if more than one write
        // failed.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// A limit that the audio fits under and the picture does not: neither is
// replaced, and the message says so.
TEST(BothOrNeither, PictureThatCannotBeWrittenKeepsTheOutputAsItWas) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, 44100, wav16);
    write_audio(folder.path("out.wav"), test_signal(100, 2, 7), 2, 44100, wav16);
    write_bytes(folder.path("in.png"), "an older picture");
    const auto before = folder.snapshot();
    const command_result result =
        run_quenvale({"--plot", folder.path("in.png"), folder.path("in.wav"), folder.path("out.wav")}, [] {
            // The audio takes 44 + 3000 * 4 = 12044 bytes, well below 40000, so it is the picture
            // that goes over the limit.
            const rlimit limit{40000, 40000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("in.png: cannot write the picture"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before);
}

// Limits under which the first file, or only the largest, cannot be written.
TEST(BothOrNeither, DemoThatFailsPartWayKeepsAllThreeFilesAsTheyWere) {
    scratch_folder good, folder;
    // A run without limits, used to learn how large the demo's files are.
    ASSERT_EQ(run_quenvale({"--demo", good.root()}).exit_code, 0);
    std::size_t largest = 0;
    for (const auto &[name, bytes] : good.snapshot()) largest = std::max(largest, bytes.size());
    // The old files hold their own names as text, so a replaced or swapped file shows up in the
    // snapshot.
    for (const char *name : {"demo-in.wav", "demo-out.wav", "demo.png"}) write_bytes(folder.path(name), name);
    const auto before = folder.snapshot();
    // One byte less than the largest file lets anything smaller be written in full, so that run
    // fails only after other files could succeed.
    for (const rlim_t limit_bytes : {rlim_t{100000}, rlim_t{largest - 1}}) {
        const command_result result = run_quenvale({"--demo", folder.root()}, [=] {
            const rlimit limit{limit_bytes, limit_bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(result.exit_code, 1) << limit_bytes;
        // Nothing may be announced on standard output when the run has failed.
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.ends_with("; nothing was written\n")) << result.err;
        EXPECT_TRUE(folder.snapshot() == before) << "a demo file was changed";
    }
}

} // namespace

namespace {

// Names that are not UTF-8, for the input, the output and the picture: the
// run succeeds, and the caption shows the bytes escaped, exactly as a name
// that spells the escape out in ASCII is drawn.
TEST(Plot, NamesThatAreNotUtf8AreShownEscaped) {
    scratch_folder folder;
    // The byte E9 followed by a dot is not valid UTF-8. The next name is plain ASCII, with a real
    // backslash, x, E and 9 in the place of that byte.
    write_audio(folder.path("caf\xe9.wav"), test_signal(3000, 2), 2, 48000, wav16);
    write_audio(folder.path("caf\\xE9.wav"), test_signal(3000, 2), 2, 48000, wav16);
    for (const char *name : {"caf\xe9.wav", "caf\\xE9.wav"}) {
        // Separate folders let both runs use the same file names for the picture and the output,
        // so the input's name is what differs between them.
        std::filesystem::create_directory(folder.path(std::string("run-") + name));
        const command_result result =
            run_quenvale({"--plot", folder.path(std::string("run-") + name + "/p\xff.png"), folder.path(name),
                          folder.path(std::string("run-") + name + "/o\xfe.wav")});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        expect_png(folder.path(std::string("run-") + name + "/p\xff.png"));
    }
    // Equal bytes mean that both captions were drawn alike, so the raw byte E9 must appear as the
    // four characters \xE9.
    EXPECT_EQ(read_bytes(folder.path("run-caf\xe9.wav/p\xff.png")),
              read_bytes(folder.path("run-caf\\xE9.wav/p\xff.png")));
}

} // namespace
