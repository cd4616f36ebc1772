// SPDX-License-Identifier: MIT
// Batches: many inputs into one folder on several workers, each output the
// same bytes as a run of its own, failures reported one by one, and every
// wrong batch refused before anything is written.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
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

// --output-dir is made with its parents, as --demo's folder is.
TEST(Batch, OutputFolderIsMadeWithItsParents) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), test_signal(3000, 2), 2, rate, wav16);
    const command_result result = run_shell("\"$QUENVALE\" --output-dir a/b/c in.wav", folder.root());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_audio(folder.path("a/b/c/in.wav")).samples, library_render(test_signal(3000, 2)));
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

namespace {

// The lowest descriptor number free in the calling process.
int lowest_free_descriptor() {
    const int probe = dup(STDERR_FILENO);
    close(probe);
    return probe;
}

void limit_open_files(rlim_t count) {
    const rlimit limit{count, count};
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Far more workers asked for than the limit of open files leaves room for:
// the count is lowered, said so, and every file completes.
TEST(BatchDescriptors, ManyFilesUnderATightLimitAllComplete) {
    scratch_folder folder;
    std::vector<std::string> arguments = {"-j", "400", "--output-dir", folder.path("out")};
    write_audio(folder.path("take.wav"), test_signal(200, 2), 2, rate, wav16);
    const std::string take = read_bytes(folder.path("take.wav"));
    constexpr int files = 300;
    for (int i = 0; i < files; ++i) {
        write_bytes(folder.path("take-" + std::to_string(i) + ".wav"), take);
        arguments.push_back(folder.path("take-" + std::to_string(i) + ".wav"));
    }
    const command_result result = run_quenvale(arguments, [] { limit_open_files(lowest_free_descriptor() + 40); });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.err.starts_with("quenvale: --jobs 400 lowered to ")) << result.err;
    EXPECT_NE(result.err.find(": the limit of open files (ulimit -n) allows no more\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("out")), {}), files);
    const std::string alone = single_run(folder.path("take.wav"), folder.path("alone.wav"), {});
    for (int i = 0; i < files; i += 37)
        EXPECT_EQ(read_bytes(folder.path("out/take-" + std::to_string(i) + ".wav")), alone) << i;
}

// A limit under which not even one file can be opened whole: each file
// fails with the reason, since no other worker could free a descriptor.
TEST(BatchDescriptors, NoRoomEvenForOneFileFailsWithTheReason) {
    scratch_folder folder;
    write_audio(folder.path("a.wav"), test_signal(200, 2), 2, rate, wav16);
    write_audio(folder.path("b.wav"), test_signal(200, 2, 3), 2, rate, wav16);
    const command_result result =
        run_quenvale({"-j", "2", "--output-dir", folder.path("out"), folder.path("a.wav"), folder.path("b.wav")},
                     [] { limit_open_files(lowest_free_descriptor() + 2); });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("a.wav: cannot create a file in " + folder.path("out") + ": Too many open files"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(
        result.err.ends_with("quenvale: all 2 files failed; nothing was written to " + folder.path("out") + "\n"))
        << result.err;
}

// The descriptor numbers `pid` holds, lowest first.
std::vector<int> descriptors_of(int pid) {
    std::vector<int> numbers;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        numbers.push_back(std::stoi(entry.path().filename()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// How many files without a name in `folder` `pid` holds: outputs being written.
int unnamed_files(int pid, const std::string &folder) {
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        count += target.starts_with(folder + "/") && target.ends_with(" (deleted)");
    }
    return count;
}

bool wait_for(const std::function<bool()> &condition) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Two workers each hold a file that arrives through a FIFO; then the limit
// of open files is lowered under the second one's output folder and file,
// the last two it opened. When that one finishes, its next file cannot be
// opened: it waits for the first worker to close its files and then
// completes.
TEST(BatchDescriptors, AFileThatMeetsTheLimitWaitsForAnotherWorker) {
    scratch_folder folder;
    ASSERT_EQ(mkfifo(folder.path("first.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.path("second.wav").c_str(), 0600), 0);
    write_audio(folder.path("source.wav"), test_signal(20000, 2, 9), 2, rate, wav16);
    write_audio(folder.path("third.wav"), test_signal(3000, 2, 4), 2, rate, wav16);
    const std::string source = read_bytes(folder.path("source.wav"));
    const std::string out = folder.path("out");
    bool third_waited = false;
    const command_result result = run_quenvale(
        {"-j", "2", "--output-dir", out, folder.path("first.wav"), folder.path("second.wav"), folder.path("third.wav")},
        {}, [&](int pid) {
            // One FIFO after the other, so that the second worker's output
            // descriptors are the highest numbers.
            const int first = open(folder.path("first.wav").c_str(), O_WRONLY);
            ASSERT_EQ(write(first, source.data(), 40000), 40000);
            ASSERT_TRUE(wait_for([&] { return unnamed_files(pid, out) == 1; }));
            const int second = open(folder.path("second.wav").c_str(), O_WRONLY);
            ASSERT_EQ(write(second, source.data(), 40000), 40000);
            ASSERT_TRUE(wait_for([&] { return unnamed_files(pid, out) == 2; }));
            const std::vector<int> held = descriptors_of(pid);
            ASSERT_GE(held.size(), 9u);
            rlimit limit{};
            ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
            limit.rlim_cur = static_cast<rlim_t>(held[held.size() - 2]);
            ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

            ASSERT_EQ(write(second, source.data() + 40000, source.size() - 40000),
                      static_cast<ssize_t>(source.size() - 40000));
            close(second);
            ASSERT_TRUE(appear({out + "/second.wav"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            third_waited = !exists(out + "/third.wav") && still_running(pid);
            ASSERT_EQ(write(first, source.data() + 40000, source.size() - 40000),
                      static_cast<ssize_t>(source.size() - 40000));
            close(first);
        });
    EXPECT_TRUE(third_waited) << "the third file did not wait for a descriptor";
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string alone = single_run(folder.path("source.wav"), folder.path("alone.wav"), {});
    EXPECT_EQ(read_bytes(out + "/first.wav"), alone);
    EXPECT_EQ(read_bytes(out + "/second.wav"), alone);
    EXPECT_EQ(read_bytes(out + "/third.wav"), single_run(folder.path("third.wav"), folder.path("alone3.wav"), {}));
}

// A stack limit past what memory can hold: glibc gives each new thread a
// stack of that size, so none can start, and the calling thread runs the
// batch alone, saying so.
TEST(BatchThreads, ThatCannotStartLeaveTheBatchToTheCallingThread) {
    if (read_bytes("/proc/sys/vm/overcommit_memory").starts_with("1"))
        GTEST_SKIP() << "memory is overcommitted without limit here: the threads would start";
    scratch_folder folder;
    std::vector<std::string> arguments{"--jobs", "4", "--output-dir", folder.path("out")};
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        write_audio(folder.path(name), test_signal(2000, 2), 2, rate, wav16);
        arguments.push_back(folder.path(name));
    }
    const command_result result = run_quenvale(arguments, [] {
        const rlimit huge_stack{rlim_t{1} << 45, RLIM_INFINITY};
        setrlimit(RLIMIT_STACK, &huge_stack);
    });
    EXPECT_EQ(result.signal, 0);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "quenvale: only 1 of 3 workers could start (Resource temporarily unavailable); the batch "
                          "runs on those\n");
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        EXPECT_EQ(read_bytes(folder.path(std::string("out/") + name)),
                  single_run(folder.path(name), folder.path(std::string("single-") + name), {}));
}

} // namespace
