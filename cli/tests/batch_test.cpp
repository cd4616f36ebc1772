// SPDX-License-Identifier: MIT
// Batches: many inputs into one folder on several workers, each output the
// same bytes as a run of its own, failures reported one by one, and every
// wrong batch refused before anything is written.
#include "audio_fixture.h"
#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

bool exists(const std::string &path) { return std::filesystem::exists(path); }

// Waits up to ten seconds for every one of `paths`.
bool appear(const std::vector<std::string> &paths) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (std::all_of(paths.begin(), paths.end(), exists)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Looks without reaping, so that run_quenvale still collects the status.
bool still_running(int pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits up to ten seconds for the command to end; then ends it, so that a
// command that ignored the interrupt fails the test instead of hanging it.
bool ends_soon(int pid) {
    for (int tries = 0; tries < 1000 && still_running(pid); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!still_running(pid)) return true;
    kill(pid, SIGKILL);
    return false;
}

// The bytes a single run writes for `input` into `output`.
std::string single_run(const std::string &input, const std::string &output, const std::vector<std::string> &options) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {input, output});
    const command_result result = run_quenvale(arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return read_bytes(output);
}

// Named for the ThreadSanitizer stage, which runs the tests named so: there
// the command itself is built with it, and a race in a batch fails the run.
TEST(BatchConcurrency, EachOutputIsTheBytesOfARunOfItsOwn) {
    scratch_folder folder;
    struct input_case {
        const char *name;
        int format;
        int channels;
        const char *output; // as the batch names it
    };
    const input_case cases[] = {
        {"stereo.wav", wav16, 2, "stereo.wav"},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, "mono.flac"},
        {"take.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, "take.aiff"},
        {"loud.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, "loud.WAV"},
        // No format goes by this extension: the output is WAV.
        {"field-recording.take", wav16, 2, "field-recording.wav"},
        {"no-extension", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, "no-extension.wav"},
    };
    std::vector<std::string> arguments = {"--preset", "metallic", "-f",           "90",
                                          "--jobs",   "3",        "--output-dir", folder.path("out")};
    uint32_t seed = 1;
    for (const input_case &c : cases) {
        write_audio(folder.path(c.name), test_signal(20000, c.channels, seed++), c.channels, rate, c.format);
        arguments.push_back(folder.path(c.name));
    }
    const command_result result = run_quenvale(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    for (const input_case &c : cases)
        EXPECT_EQ(read_bytes(folder.path(std::string("out/") + c.output)),
                  single_run(folder.path(c.name), folder.path(std::string("alone-") + c.output),
                             {"--preset", "metallic", "-f", "90"}))
            << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("out")), {}), std::size(cases));
}

TEST(Batch, AFileThatFailsIsReportedAndTheOthersComplete) {
    scratch_folder folder;
    write_audio(folder.path("first.wav"), test_signal(5000, 2), 2, rate, wav16);
    write_bytes(folder.path("broken.wav"), "RIFF, but nothing after it");
    write_audio(folder.path("last.wav"), test_signal(5000, 2, 3), 2, rate, wav16);
    const command_result result =
        run_quenvale({"-j", "1", "--output-dir", folder.path("out"), folder.path("first.wav"),
                      folder.path("missing.wav"), folder.path("broken.wav"), folder.path("last.wav")});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("missing.wav"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("broken.wav"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 of 4 files failed"), std::string::npos) << result.err;
    EXPECT_TRUE(exists(folder.path("out/first.wav")));
    EXPECT_TRUE(exists(folder.path("out/last.wav")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("out")), {}), 2);
}

TEST(Batch, WrongBatchesAreRefusedBeforeAnythingIsWritten) {
    struct refusal {
        std::vector<std::string> arguments; // "@" stands for the scratch folder
        const char *says;
    };
    const refusal cases[] = {
        {{"--output-dir", "@/out", "@/a/take.wav", "@/b/take.wav"}, "would both be written to"},
        {{"--output-dir", "@/out", "@/a/take.wav", "@/a/take.wav"}, "would both be written to"},
        {{"--output-dir", "@/out", "@/a/take.wav", "@/a/take.flac", "@/a/take.wav"}, "would both be written to"},
        {{"--output-dir", "@/out", "@/a/take.wav", "-"}, "standard input"},
        {{"--output-dir", "@/out", "--plot", "@/take.png", "@/a/take.wav"}, "--plot"},
        {{"--output-dir", "@/out", "--demo", "@/demo"}, "--demo"},
        {{"--output-dir", "@/out"}, "give the INPUT files"},
        {{"--output-dir", "@/out", "--preset", "no-such", "@/a/take.wav"}, "no such preset"},
        {{"--output-dir", "@/out", "--jobs", "0", "@/a/take.wav"}, "--jobs"},
        {{"--jobs", "2", "@/a/take.wav", "@/out.wav"}, "--jobs goes with --output-dir"},
    };
    for (const refusal &c : cases) {
        scratch_folder folder;
        std::filesystem::create_directories(folder.path("a"));
        std::filesystem::create_directories(folder.path("b"));
        write_audio(folder.path("a/take.wav"), test_signal(2000, 2), 2, rate, wav16);
        write_audio(folder.path("a/take.flac"), test_signal(2000, 2), 2, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        write_audio(folder.path("b/take.wav"), test_signal(2000, 2, 5), 2, rate, wav16);
        const auto before = folder.snapshot();
        std::vector<std::string> arguments;
        std::string shown;
        for (std::string argument : c.arguments) {
            if (argument[0] == '@') argument = folder.root() + argument.substr(1);
            arguments.push_back(argument);
            shown += argument.substr(argument.rfind('/') + 1) + " ";
        }
        const command_result result = run_quenvale(arguments);
        EXPECT_EQ(result.exit_code, 2) << shown << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << shown << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << shown << result.err;
        EXPECT_EQ(folder.snapshot(), before) << shown;
        EXPECT_FALSE(exists(folder.path("out"))) << shown;
    }
}

// One input is a FIFO that the test holds open and empty: the other files
// are finished by the other worker while the first still waits for it.
TEST(BatchConcurrency, WorkersRunSideBySide) {
    scratch_folder folder;
    ASSERT_EQ(mkfifo(folder.path("waiting.wav").c_str(), 0600), 0);
    // Read-write, so that opening does not wait for the command to open it too.
    const int fifo = open(folder.path("waiting.wav").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    write_audio(folder.path("source.wav"), test_signal(4000, 2, 9), 2, rate, wav16);
    const std::string source = read_bytes(folder.path("source.wav"));
    std::vector<std::string> arguments = {"--jobs", "2", "--output-dir", folder.path("out"),
                                          folder.path("waiting.wav")};
    std::vector<std::string> others;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "other-" + std::to_string(i) + ".wav";
        write_audio(folder.path(name), test_signal(4000, 2, 20 + i), 2, rate, wav16);
        arguments.push_back(folder.path(name));
        others.push_back(folder.path("out/" + name));
    }
    bool others_first = false, waited = false;
    const command_result result = run_quenvale(arguments, {}, [&](int pid) {
        others_first = appear(others);
        waited = still_running(pid);
        // Now the stream: a whole WAV file, then the end.
        EXPECT_EQ(write(fifo, source.data(), source.size()), static_cast<ssize_t>(source.size()));
        close(fifo);
    });
    EXPECT_TRUE(others_first) << "the other files were not processed while the FIFO was empty";
    EXPECT_TRUE(waited) << "the command did not wait for the FIFO";
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(folder.path("out/waiting.wav")),
              single_run(folder.path("source.wav"), folder.path("alone.wav"), {}));
}

// An interrupt keeps the outputs already finished and writes no other.
TEST(Batch, AnInterruptKeepsTheFinishedOutputsOnly) {
    scratch_folder folder;
    write_audio(folder.path("done.wav"), test_signal(3000, 2), 2, rate, wav16);
    ASSERT_EQ(mkfifo(folder.path("stuck.wav").c_str(), 0600), 0);
    const int fifo = open(folder.path("stuck.wav").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    // Half a WAV file: the command is inside that file's run when it is stopped.
    const std::string half = read_bytes(folder.path("done.wav")).substr(0, 4000);
    ASSERT_EQ(write(fifo, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    write_audio(folder.path("never.wav"), test_signal(3000, 2, 4), 2, rate, wav16);
    const command_result result =
        run_quenvale({"--jobs", "1", "--output-dir", folder.path("out"), folder.path("done.wav"),
                      folder.path("stuck.wav"), folder.path("never.wav")},
                     {}, [&](int pid) {
                         ASSERT_TRUE(appear({folder.path("out/done.wav")}));
                         std::this_thread::sleep_for(std::chrono::milliseconds(200));
                         kill(pid, SIGTERM);
                         EXPECT_TRUE(ends_soon(pid)) << "the interrupt did not end the command";
                     });
    close(fifo);
    EXPECT_EQ(result.signal, SIGTERM) << result.err;
    EXPECT_NE(result.err.find("1 of 3 outputs were finished"), std::string::npos) << result.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("out")), {}), 1);
    EXPECT_TRUE(exists(folder.path("out/done.wav")));
}

} // namespace
