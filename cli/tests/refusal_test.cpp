// SPDX-License-Identifier: MIT
// Bad options and hostile files: one clear line naming the file or option, exit
// 2 for usage and 1 for the rest, and the folder exactly as it was before.
#include "audio_fixture.h"
#include "command.h"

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
#include <ostream>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Every case starts from a good input and an existing OUTPUT that must survive.
void arrange_common(const scratch_folder &folder) {
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    write_audio(folder.path("out.wav"), test_signal(1000, 2, 7), 2, rate, wav16);
}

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

void set_channel_count(std::string &wav, uint16_t channels) {
    wav[22] = static_cast<char>(channels & 0xFF);
    wav[23] = static_cast<char>(channels >> 8);
}

using arranger = std::function<std::vector<std::string>(const scratch_folder &)>;

struct refusal_case {
    const char *name;
    int exit_code;
    std::vector<std::string> mentions; // what the error line must say
    arranger arrange;                  // makes any extra files; returns the arguments
};

// The usual "[options] in.wav out.wav".
arranger with_options(const std::vector<std::string> &options) {
    return [options](const scratch_folder &folder) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {folder.path("in.wav"), folder.path("out.wav")});
        return arguments;
    };
}

// A hostile input, made by `make`, into out.wav.
arranger with_input(const std::function<std::string(const scratch_folder &)> &make) {
    return [make](const scratch_folder &folder) {
        return std::vector<std::string>{make(folder), folder.path("out.wav")};
    };
}

arranger truncated_to(const char *name, int format, std::size_t keep_bytes) {
    return with_input([=](const scratch_folder &folder) {
        return damaged_file(folder, name, format, 2, [=](std::string &bytes) { bytes.resize(keep_bytes); });
    });
}

arranger wav_with_channel_count(uint16_t channels) {
    return with_input([=](const scratch_folder &folder) {
        return damaged_file(folder, "channels.wav", wav16, 2,
                            [=](std::string &bytes) { set_channel_count(bytes, channels); });
    });
}

// Named in test listings by the case name alone, not a byte dump.
void PrintTo(const refusal_case &c, std::ostream *out) { *out << c.name; }

class Refusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(Refusal, ExplainsItselfAndChangesNothing) {
    const refusal_case &c = GetParam();
    scratch_folder folder;
    arrange_common(folder);
    const std::vector<std::string> arguments = c.arrange(folder);
    const auto before = folder.snapshot();

    const command_result result = run_quenvale(arguments);

    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("quenvale: ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const std::string &mention : c.mentions) EXPECT_NE(result.err.find(mention), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before) << "a file was changed, or one was left behind";
}

const refusal_case refusal_cases[] = {
    {"delay_above_range", 2, {"--delay", "91", "1..90"}, with_options({"--delay", "91"})},
    {"delay_below_range", 2, {"--delay", "1..90"}, with_options({"--delay", "0"})},
    {"threshold_gain_above_range", 2, {"--threshold-gain", "0..100"}, with_options({"--threshold-gain", "101"})},
    {"replacement_level_negative", 2, {"--replacement-level", "0..100"}, with_options({"--replacement-level", "-1"})},
    {"feedback_above_range", 2, {"--feedback", "0..127"}, with_options({"--feedback", "128"})},
    {"offset_far_above_range", 2, {"--offset", "0..100"}, with_options({"--offset", "99999999999999999999"})},
    {"feedback_not_an_integer", 2, {"--feedback", "1.5", "0..127"}, with_options({"--feedback", "1.5"})},
    {"delay_with_trailing_text", 2, {"--delay", "12abc", "1..90"}, with_options({"--delay", "12abc"})},
    {"offset_empty", 2, {"--offset", "0..100"}, with_options({"--offset", ""})},
    {"block_zero", 2, {"--block"}, with_options({"--block", "0"})},
    {"block_not_a_number", 2, {"--block"}, with_options({"--block", "many"})},
    {"unknown_option", 2, {"--loudness"}, with_options({"--loudness", "3"})},
    {"output_missing",
     2,
     {"OUTPUT"},
     [](const scratch_folder &f) { return std::vector<std::string>{f.path("in.wav")}; }},
    {"plot_onto_the_output",
     2,
     {"--plot"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{"--plot", f.path("out.wav"), f.path("in.wav"), f.path("out.wav")};
     }},
    {"output_empty",
     2,
     {"OUTPUT"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{f.path("in.wav"), ""};
     }},
    {"demo_with_files", 2, {"--demo"}, with_options({"--demo"})},
    {"plot_name_empty", 2, {"--plot", ".png"}, with_options({"--plot", ""})},
    {"plot_not_png", 2, {"--plot", "x.jpg", ".png"}, with_options({"--plot", "x.jpg"})},
    {"plot_without_extension", 2, {"--plot", ".png"}, with_options({"--plot", "picture"})},
    {"type_unknown", 2, {"--type", "xyz"}, with_options({"--type", "xyz"})},

    {"input_missing", 1, {"missing.wav"}, with_input([](const scratch_folder &f) { return f.path("missing.wav"); })},
    {"input_empty", 1, {"empty.wav"}, with_input([](const scratch_folder &f) {
         write_bytes(f.path("empty.wav"), "");
         return f.path("empty.wav");
     })},
    {"input_is_text", 1, {"notes.wav", "not recognised"}, with_input([](const scratch_folder &f) {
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
         return damaged_file(f, "cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2,
                             [](std::string &bytes) { bytes.resize(bytes.size() * 3 / 5); });
     })},
    {"flac_cut_short", 1, {"cut.flac"}, truncated_to("cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4000)},
    {"flac_with_a_damaged_frame", 1, {"bad.flac"}, with_input([](const scratch_folder &f) {
         return damaged_file(f, "bad.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, [](std::string &bytes) {
             for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
         });
     })},
    {"zero_channels", 1, {"channels.wav"}, wav_with_channel_count(0)},
    {"huge_channel_count", 1, {"channels.wav"}, wav_with_channel_count(65535)},
    {"three_channels", 1, {"surround.wav", "3 channels"}, with_input([](const scratch_folder &f) {
         write_audio(f.path("surround.wav"), test_signal(100, 3), 3, rate, wav16);
         return f.path("surround.wav");
     })},

    {"output_is_a_folder",
     1,
     {"box", "folder"},
     [](const scratch_folder &f) {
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
         return std::vector<std::string>{f.path("in.wav"), f.path("in.wav/out.wav")};
     }},
    {"plot_folder_missing",
     1,
     {"nowhere/plot.png"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{"--plot", f.path("nowhere/plot.png"), f.path("in.wav"), f.path("out.wav")};
     }},
    {"plugin_missing",
     1,
     {"missing.so"},
     [](const scratch_folder &f) {
         return std::vector<std::string>{"--plugin", f.path("missing.so"), f.path("in.wav"), f.path("out.wav")};
     }},
    {"plugin_not_a_library",
     1,
     {"fake.so", "cannot load"},
     [](const scratch_folder &f) {
         write_bytes(f.path("fake.so"), "not a shared object");
         return std::vector<std::string>{"--plugin", f.path("fake.so"), f.path("in.wav"), f.path("out.wav")};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Root writes anywhere through CAP_DAC_OVERRIDE; dropping it from the child's
// bounding set makes root subject to a read-only folder like anyone else.
constexpr int cannot_drop_override = 77;

void honour_permissions() {
    if (geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) _exit(cannot_drop_override);
}

// An OUTPUT that may not be written, as a file or through its folder.
TEST(RefusalOnWrite, OutputWithoutWritePermission) {
    for (const bool lock_the_folder : {true, false}) {
        scratch_folder folder;
        arrange_common(folder);
        std::filesystem::create_directory(folder.path("locked"));
        write_audio(folder.path("locked/out.wav"), test_signal(10, 2), 2, rate, wav16);
        const std::string locked = folder.path(lock_the_folder ? "locked" : "locked/out.wav");
        chmod(locked.c_str(), 0555);
        const auto before = folder.snapshot();
        const command_result result =
            run_quenvale({folder.path("in.wav"), folder.path("locked/out.wav")}, honour_permissions);
        const auto after = folder.snapshot();
        chmod(locked.c_str(), 0755); // so that the folder can be cleaned up
        if (result.exit_code == cannot_drop_override) GTEST_SKIP() << "cannot drop CAP_DAC_OVERRIDE here";
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_EQ(result.err.rfind("quenvale: " + folder.path("locked/out.wav") + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
        EXPECT_EQ(after, before);
    }
}

// A full disk, as the file-size limit makes it: writes fail part way through.
// SIGXFSZ keeps its default action here; the command must not die of it.
TEST(RefusalOnWrite, FailedWriteKeepsTheOldOutput) {
    scratch_folder folder;
    arrange_common(folder);
    write_audio(folder.path("long.wav"), test_signal(40000, 2), 2, rate, wav16);
    const auto before = folder.snapshot();
    const command_result result = run_quenvale({folder.path("long.wav"), folder.path("out.wav")}, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("out.wav: cannot write"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(folder.snapshot(), before);
}

TEST(RefusalOfLibrary, ExecutableWithoutItsLibrarySaysWhereItLooked) {
    scratch_folder folder;
    arrange_common(folder);
    std::filesystem::create_directory(folder.path("bin"));
    std::filesystem::copy_file(cli_path(), folder.path("bin/quenvale"));
    const auto before = folder.snapshot();
    const command_result result =
        run_quenvale({folder.path("in.wav"), folder.path("out.wav")}, {}, {}, folder.path("bin/quenvale"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("cannot find libquenvale"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--plugin"), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before);

    const command_result told =
        run_quenvale({"--plugin", library_path(), folder.path("in.wav"), folder.path("out.wav")}, {}, {},
                     folder.path("bin/quenvale"));
    EXPECT_EQ(told.exit_code, 0) << told.err;
}

// A bare name is a file in the current folder, never a search of the
// loader's path, where any library of that name could be picked up.
TEST(RefusalOfLibrary, BareNameIsNotLookedUpOnTheLoadersPath) {
    scratch_folder folder;
    arrange_common(folder);
    const std::filesystem::path library(library_path());
    const command_result result =
        run_quenvale({"--plugin", library.filename().string(), folder.path("in.wav"), folder.path("out.wav")}, [&] {
            setenv("LD_LIBRARY_PATH", library.parent_path().c_str(), 1);
            if (chdir(folder.root().c_str()) != 0) _exit(126);
        });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("./" + library.filename().string()), std::string::npos) << result.err;
}

} // namespace
