// SPDX-License-Identifier: MIT
// Signals part way through a run whose input is still arriving through a
// FIFO: whatever ends the process, the folder holds exactly what it held.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The cases rely on unnamed files, which ext4 and tmpfs have.
bool has_unnamed_files(const std::string &folder) {
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

// True once `pid` holds a file of `folder` that has no name: the new OUTPUT.
bool holds_unnamed_file(int pid, const std::string &folder) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with(folder + "/") && target.ends_with(" (deleted)")) return true;
    }
    return false;
}

struct arranged {
    std::string head; // the first part of in.wav
    std::string rest;
};

// An existing out.wav that must survive, and a FIFO live.wav to feed.
arranged arrange(const scratch_folder &folder) {
    write_audio(folder.path("out.wav"), test_signal(1000, 2, 7), 2, rate, wav16);
    EXPECT_EQ(mkfifo(folder.path("live.wav").c_str(), 0600), 0);
    write_audio(folder.path("whole.wav"), test_signal(20000, 2), 2, rate, wav16);
    const std::string whole = read_bytes(folder.path("whole.wav"));
    std::filesystem::remove(folder.path("whole.wav"));
    return {whole.substr(0, 44 + 4 * 4000), whole.substr(44 + 4 * 4000)};
}

// Feeds the head, waits until the new OUTPUT exists, then calls `act`.
std::function<void(int)> feed_then(const scratch_folder &folder, const arranged &input, bool &saw_output,
                                   const std::function<void(int, FILE *)> &act) {
    return [&folder, &input, &saw_output, act](int pid) {
        FILE *writer = std::fopen(folder.path("live.wav").c_str(), "wb");
        std::fwrite(input.head.data(), 1, input.head.size(), writer);
        std::fflush(writer);
        for (int attempt = 0; attempt < 1000 && !saw_output; ++attempt) {
            saw_output = holds_unnamed_file(pid, folder.root());
            if (!saw_output) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        act(pid, writer);
        std::fclose(writer);
    };
}

void no_core_files() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, EndsTheRunByTheSignalAndLeavesNoTrace) {
    const int signal_number = GetParam();
    scratch_folder folder;
    if (!has_unnamed_files(folder.root())) GTEST_SKIP() << folder.root() << " has no unnamed files (O_TMPFILE)";
    const arranged input = arrange(folder);
    const auto before = folder.snapshot();
    bool saw_output = false;
    const command_result result =
        run_quenvale({folder.path("live.wav"), folder.path("out.wav")}, no_core_files,
                     feed_then(folder, input, saw_output, [&](int pid, FILE *) { kill(pid, signal_number); }));
    EXPECT_TRUE(saw_output);
    EXPECT_EQ(result.signal, signal_number) << result.err;
    if (signal_number == SIGKILL)
        EXPECT_EQ(result.err, "");
    else
        EXPECT_EQ(result.err, "quenvale: interrupted; nothing was written\n");
    EXPECT_EQ(folder.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// As nohup leaves it: SIGHUP ignored from the start stays ignored.
TEST(Interrupt, IgnoredHangupStaysIgnored) {
    scratch_folder folder;
    const arranged input = arrange(folder);
    bool saw_output = false;
    const command_result result = run_quenvale(
        {folder.path("live.wav"), folder.path("out.wav")}, [] { std::signal(SIGHUP, SIG_IGN); },
        feed_then(folder, input, saw_output, [&](int pid, FILE *writer) {
            kill(pid, SIGHUP);
            std::fwrite(input.rest.data(), 1, input.rest.size(), writer);
        }));
    EXPECT_TRUE(saw_output);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(test_signal(20000, 2)));
}

} // namespace
