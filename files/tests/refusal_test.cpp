// SPDX-License-Identifier: MIT
// Hostile inputs and outputs that cannot be written: one clear line naming
// the file, exit 1, and the folder exactly as it was before.
#include "command.h"
#include "expected_failure.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

namespace {

constexpr int rate = 44100;
// The tables below count bytes on the strength of this format: a WAV header of 44 bytes, then 4
// bytes for each stereo frame.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A good file's bytes, handed to `damage` and written back as `name`.
std::string damaged_file(const scratch_folder &folder, const std::string &name, int format, int channels,
                         const std::function<void(std::string &)> &damage) {
    std::string path = folder.path(name);
    write_audio(path, test_signal(3000, channels), channels, rate, format);
    std::string bytes = read_bytes(path);
    damage(bytes);
    write_bytes(path, bytes);
    return path;
}

// Bytes 22 and 23 of a plain WAV header hold the channel count, low byte first, so 65535 is stored
// as FF FF. Nothing else is changed: the byte rate and frame size still describe stereo. The
// string must hold at least 24 bytes.
void set_channel_count(std::string &wav, uint16_t channels) {
    wav[22] = static_cast<char>(channels & 0xFF);
    wav[23] = static_cast<char>(channels >> 8);
}

// The lambdas capture by value because the arranger runs after this function has returned. Only
// the pointer in `name` is copied, so pass a string literal.
arranger truncated_to(const char *name, int format, std::size_t keep_bytes) {
    return with_input([=](const scratch_folder &folder) {
        // resize() cuts only if keep_bytes is below the file's length; beyond it, zeros would be
        // added. The whole WAV has 12000 bytes of samples: keeping 30 bytes ends inside the
        // header, while 44 + 4 * 1000 leaves 1000 frames under a header that declares 3000.
        return damaged_file(folder, name, format, 2, [=](std::string &bytes) { bytes.resize(keep_bytes); });
    });
}

arranger wav_with_channel_count(uint16_t channels) {
    return with_input([=](const scratch_folder &folder) {
        return damaged_file(folder, "channels.wav", wav16, 2,
                            [=](std::string &bytes) { set_channel_count(bytes, channels); });
    });
}

class FileRefusal : public ::testing::TestWithParam<refusal_case> {};

// All the variety is in the table: a row carries its name, the exit status, pieces of text such as
// the file's name, and the arranger that sets up the folder.
TEST_P(FileRefusal, ExplainsItselfAndChangesNothing) { expect_refusal(GetParam()); }

const refusal_case file_cases[] = {
    {"input_missing", 1, {"missing.wav"}, with_input([](const scratch_folder &f) { return f.path("missing.wav"); })},
    {"input_empty", 1, {"empty.wav"}, with_input([](const scratch_folder &f) {
         write_bytes(f.path("empty.wav"), "");
         return f.path("empty.wav");
     })},
    {"input_is_text", 1, {"notes.wav", "not recognised"}, with_input([](const scratch_folder &f) {
         // At 2018 bytes the text is longer than a WAV header, so its content rules it out and not
         // its length.
         write_bytes(f.path("notes.wav"), std::string(2000, 'x') + "\nnot audio at all\n");
         return f.path("notes.wav");
     })},
    {"input_is_a_folder", 1, {"folder.wav"}, with_input([](const scratch_folder &f) {
         std::filesystem::create_directory(f.path("folder.wav"));
         return f.path("folder.wav");
     })},
    {"wav_header_cut_short", 1, {"cut.wav"}, truncated_to("cut.wav", wav16, 30)},
    {"wav_data_shorter_than_header_says", 1, {"cut.wav", "truncated"}, truncated_to("cut.wav", wav16, 44 + 4 * 1000)},
    {"aiff_data_shorter_than_header_says",
     1,
     {"cut.aiff", "truncated"},
     truncated_to("cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3000)},
    {"ogg_without_its_last_page", 1, {"cut.ogg"}, with_input([](const scratch_folder &f) {
         // The compressed length is not known beforehand, so the cut is a share of it: 10000 bytes
         // would become 6000.
         return damaged_file(f, "cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2,
                             [](std::string &bytes) { bytes.resize(bytes.size() * 3 / 5); });
     })},
    {"flac_cut_short", 1, {"cut.flac"}, truncated_to("cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4000)},
    {"flac_with_a_damaged_frame", 1, {"bad.flac"}, with_input([](const scratch_folder &f) {
         return damaged_file(f, "bad.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, [](std::string &bytes) {
             // Inverting 64 bytes from the middle changes every one of them but keeps the length,
             // so this is damage and not truncation. The file must be at least 128 bytes long for
             // the loop to stay inside it.
             for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
         });
     })},
    {"zero_channels", 1, {"channels.wav"}, wav_with_channel_count(0)},
    {"huge_channel_count", 1, {"channels.wav"}, wav_with_channel_count(65535)},
    {"three_channels", 1, {"surround.wav", "3 channels"}, with_input([](const scratch_folder &f) {
         // Unlike the two rows above, this file is well formed; only its number of channels is at
         // issue.
         write_audio(f.path("surround.wav"), test_signal(100, 3), 3, rate, wav16);
         return f.path("surround.wav");
     })},

    {"output_is_a_folder",
     1,
     {"box", "folder"},
     [](const scratch_folder &f) {
         // From here on the arranger returns the whole argument list, since the output or the plot
         // is what varies.
         std::filesystem::create_directory(f.path("box"));
         return std::vector<std::string>{f.path("in.wav"), f.path("box")};
     }},
    {"output_folder_missing",
     1,
     {"nowhere/out.wav"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{f.path("in.wav"), f.path("nowhere/out.wav")};
     }},
    {"output_folder_is_a_file",
     1,
     {"in.wav/out.wav"},
     [](const scratch_folder &f) {
         // The input, a regular file, stands where the output path needs a folder.
         return std::vector<std::string>{f.path("in.wav"), f.path("in.wav/out.wav")};
     }},
    {"plot_folder_missing",
     1,
     {"nowhere/plot.png"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{"--plot", f.path("nowhere/plot.png"), f.path("in.wav"), f.path("out.wav")};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileRefusal, ::testing::ValuesIn(file_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Root writes anywhere through CAP_DAC_OVERRIDE; dropping it from the child's
// bounding set makes root subject to a read-only folder like anyone else.
constexpr int cannot_drop_override = 77;

void honour_permissions() {
    // Leaving the bounding set takes effect when the child executes the command. Other users skip
    // the call, as permission bits already bind them. _exit() keeps the child from running the
    // test program's exit handlers, and 77 tells the test to skip.
    if (geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) _exit(cannot_drop_override);
}

// An OUTPUT that may not be written, as a file or through its folder.
TEST(RefusalOnWrite, OutputWithoutWritePermission) {
    for (const bool lock_the_folder : {true, false}) {
        scratch_folder folder;
        arrange_in_and_out(folder);
        std::filesystem::create_directory(folder.path("locked"));
        write_audio(folder.path("locked/out.wav"), test_signal(10, 2), 2, rate, wav16);
        // A locked folder stops new files from being made in it. A locked file in a writable
        // folder could still be replaced by a rename, so that round passes only if the file's own
        // mode is respected.
        const std::string locked = folder.path(lock_the_folder ? "locked" : "locked/out.wav");
        chmod(locked.c_str(), 0555);
        // Both snapshots are taken with the lock on, so the lock itself cannot show up as a
        // difference.
        const auto before = folder.snapshot();
        const command_result result =
            run_quenvale({folder.path("in.wav"), folder.path("locked/out.wav")}, honour_permissions);
        const auto after = folder.snapshot();
        chmod(locked.c_str(), 0755); // so that the folder can be cleaned up
        // GTEST_SKIP returns from the test, so the mode has to be restored before this line.
        if (result.exit_code == cannot_drop_override) GTEST_SKIP() << "cannot drop CAP_DAC_OVERRIDE here";
        EXPECT_EQ(result.exit_code, 1) << result.err;
        // rfind() with position 0 matches only at the start, so nothing may come before the
        // program's name and the path.
        EXPECT_EQ(result.err.rfind("quenvale: " + folder.path("locked/out.wav") + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
        EXPECT_EQ(after, before);
    }
}

// A full disk, as the file-size limit makes it: writes fail part way through.
// SIGXFSZ keeps its default action here; the command must not die of it.
TEST(RefusalOnWrite, FailedWriteKeepsTheOldOutput) {
    scratch_folder folder;
    arrange_in_and_out(folder);
    write_audio(folder.path("long.wav"), test_signal(40000, 2), 2, rate, wav16);
    const auto before = folder.snapshot();
    const command_result result = run_quenvale({folder.path("long.wav"), folder.path("out.wav")}, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        // long.wav holds 40000 frames of 4 bytes, 160000 in all, so an output of that length meets
        // the limit after about a tenth.
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("out.wav: cannot write"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // A half-written out.wav or a leftover temporary file would both show here.
    EXPECT_EQ(folder.snapshot(), before);
}

} // namespace
