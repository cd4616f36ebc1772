// SPDX-License-Identifier: MIT
// OUTPUT named by a descriptor the command already holds: /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N and links to them are written
// through, as "-" is, so that what the shell put in the file before stays.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

// Runs the command with a descriptor's name as its output or input and checks what arrives, byte
// for byte where it can. The parameterized test gives each row's script to bash, which leaves a
// file f, and cuts f into the text before, the audio and the text after. The plain tests after it
// cover refusals, input from /dev/stdin and a terminal as output. Where audio is expected, its
// samples must equal what library_render makes of the same input.
constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Two 16-bit channels make 4 bytes a frame, so the data chunk is 80000 bytes, 0x13880. The literal
// compared in the header check below spells that size, and has to change with this number.
constexpr int frames = 20000;

struct name_case {
    const char *name;
    const char *script; // run by bash in the folder; leaves its result in f
    const char *before; // text expected in f ahead of the audio
    const char *after;  // and after it
};

void PrintTo(const name_case &c, std::ostream *out) { *out << c.name; }

class DescriptorName : public ::testing::TestWithParam<name_case> {};

TEST_P(DescriptorName, IsWrittenThroughAndKeepsWhatCameBefore) {
    const name_case &c = GetParam();
    scratch_folder folder;
    const std::vector<int16_t> input = test_signal(frames, 2);
    write_audio(folder.path("in.wav"), input, 2, rate, wav16);
    std::filesystem::create_symlink("/dev/stdout", folder.path("link-to-stdout"));
    // Bash runs here in place of the command. Under set -e a failing command ends the script with
    // its status, but a pipeline counts by its last member, so the row with the pipe shows a
    // failure through f.
    const command_result result = run_quenvale(
        {"-c", std::string("set -e; ") + c.script},
        [&] {
            setenv("QUENVALE", cli_path().c_str(), 1);
            // Leaving with 126 fails the exit code check below, where going on would run the
            // script in the wrong folder.
            if (chdir(folder.root().c_str()) != 0) _exit(126);
        },
        {}, "/bin/bash");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string bytes = read_bytes(folder.path("f"));
    const std::string before(c.before), after(c.after);
    // Has to hold before the cuts below: the sizes are unsigned, so with an f shorter than its
    // expected text the subtractions would wrap. For the row with two lines the least size is 4 +
    // 44 + 80000 + 4 = 80052.
    ASSERT_GE(bytes.size(), before.size() + 44 + 4 * frames + after.size());
    EXPECT_EQ(bytes.substr(0, before.size()), before);
    EXPECT_EQ(bytes.substr(bytes.size() - after.size()), after);
    const std::string audio = bytes.substr(before.size(), bytes.size() - before.size() - after.size());
    // A plain PCM WAV header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the
    // data chunk's name and size. That size is its last 4 bytes, at offset 40.
    EXPECT_EQ(audio.size(), 44u + 4 * frames);
    // The input's length is known, so a stream's header has the true sizes too.
    EXPECT_EQ(audio.substr(40, 4), std::string("\x80\x38\x01\x00", 4)); // 4 * 20000 bytes
    write_bytes(folder.path("audio.wav"), audio);
    EXPECT_EQ(read_audio(folder.path("audio.wav")).samples, library_render(input));
}

// In the braces all commands share one open file and its offset, so the audio starts at 4, after
// "hdr", and "end" lands where the audio stopped. Opening the name anew would start at offset 0
// and write over the first line.
const name_case name_cases[] = {
    {"dev_stdout_appended", "echo keep > f; \"$QUENVALE\" in.wav /dev/stdout >> f", "keep\n", ""},
    {"dev_stdout_between_two_lines", "{ echo hdr; \"$QUENVALE\" in.wav /dev/stdout; echo end; } > f", "hdr\n", "end\n"},
    {"dev_stdout_at_the_start_of_a_file", "\"$QUENVALE\" in.wav /dev/stdout > f", "", ""},
    {"dev_stderr", "echo keep > f; \"$QUENVALE\" in.wav /dev/stderr 2>> f", "keep\n", ""},
    {"dev_fd_3", "echo keep > f; \"$QUENVALE\" in.wav /dev/fd/3 3>> f", "keep\n", ""},
    {"proc_self_fd", "{ echo hdr; \"$QUENVALE\" in.wav /proc/self/fd/1; } > f", "hdr\n", ""},
    {"a_link_to_dev_stdout", "echo keep > f; \"$QUENVALE\" in.wav link-to-stdout >> f", "keep\n", ""},
    {"dev_stdout_into_a_pipe", "\"$QUENVALE\" in.wav /dev/stdout | cat > f", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, DescriptorName, ::testing::ValuesIn(name_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A standard stream that is closed, or one that cannot take audio, is
// refused with one line and nothing is written anywhere.
TEST(DescriptorName, ClosedOrUnfitStreamsAreRefused) {
    struct refusal {
        const char *script;
        int status;
        const char *says;
    };
    // With >&- or <&- the shell closes the stream before the command starts. The next file opened
    // would then get the free number, 0 or 1, and be taken for the standard stream.
    const refusal cases[] = {
        {"\"$QUENVALE\" in.wav - >&-", 1, "quenvale: standard output is closed; there is nothing to write to\n"},
        {"\"$QUENVALE\" in.wav /dev/stdout >&-", 1,
         "quenvale: /dev/stdout: standard output is closed; there is nothing to write to\n"},
        {"\"$QUENVALE\" - out.wav <&-", 1, "quenvale: standard input is closed; there is nothing to read\n"},
        {"\"$QUENVALE\" /dev/stdin out.wav <&-", 1,
         "quenvale: /dev/stdin: standard input is closed; there is nothing to read\n"},
        {"\"$QUENVALE\" in.wav /dev/stdin < in.wav", 1,
         "quenvale: /dev/stdin: descriptor 0 is open for reading only\n"},
        {"\"$QUENVALE\" in.wav /dev/fd/987", 1, "quenvale: /dev/fd/987: descriptor 987 is not open\n"},
        {"\"$QUENVALE\" --params >&-", 1, "quenvale: cannot write to standard output: it is closed\n"},
    };
    for (const refusal &c : cases) {
        scratch_folder folder;
        write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
        // Taken once in.wav is there, so the comparison catches a new file as well as a change to
        // the input, which one row also opens as the descriptor it names for output.
        const auto before = folder.snapshot();
        const command_result result = run_shell(c.script, folder.root());
        EXPECT_EQ(result.exit_code, c.status) << c.script;
        EXPECT_EQ(result.err, c.says) << c.script;
        EXPECT_TRUE(folder.snapshot() == before) << c.script;
    }
}

// /dev/stdin as INPUT is read through the descriptor, as "-" is.
TEST(DescriptorName, DevStdinIsReadAsStandardInputIs) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(20000, 2), 2, rate, wav16);
    const command_result result = run_shell(
        "cat in.wav | \"$QUENVALE\" /dev/stdin named.wav && cat in.wav | \"$QUENVALE\" - dash.wav", folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("named.wav")), read_bytes(folder.path("dash.wav")));
    EXPECT_EQ(read_audio(folder.path("named.wav")).samples, library_render(test_signal(20000, 2)));
}

// A terminal as standard output, from a pseudo-terminal of the test's own.
TEST(DescriptorName, AudioIsNotWrittenToATerminal) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    // O_NOCTTY keeps the new terminal from becoming the test's controlling one. The other side can
    // be opened only after grantpt and unlockpt.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{folder.path("in.wav"), "-"},
                                                      {folder.path("in.wav"), "/dev/stdout"},
                                                      {folder.path("in.wav"), terminal}}) {
        const command_result result = run_quenvale(arguments, [&] {
            // Standard output becomes the terminal for the first two spellings; the third names
            // the device by its own path and must be refused alike.
            const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
            dup2(slave, STDOUT_FILENO);
        });
        EXPECT_EQ(result.exit_code, 2) << arguments[1];
        EXPECT_NE(result.err.find("is a terminal; audio is not written there. Redirect it"), std::string::npos)
            << result.err;
    }
    close(master);
}

} // namespace
