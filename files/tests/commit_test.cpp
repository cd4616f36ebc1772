// SPDX-License-Identifier: MIT
// The commit: a run's outputs appear together or not at all. A picture that
// cannot be written keeps the audio as it was; and signals at the last
// moment: during the flush that comes before the commit, a stop signal still
// stops the run and nothing is renamed into place; during the renames it is
// held until they are done, and then ends the run. The command is stopped
// from outside at the very system call (see syscall_stop.h), so each case is
// exact, not a race.
#include "audio_fixture.h"
#include "command.h"
#include "reference_output.h"
#include "syscall_stop.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace {

constexpr int rate = 44100;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const std::vector<int16_t> signal_in = test_signal(20000, 2);

bool has_unnamed_files(const std::string &folder) {
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

// Core files allowed, as many users have them: SIGQUIT must still leave none.
void allow_core_files() {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
}

enum class outcome { nothing_written, everything_written };

struct commit_case {
    const char *name;
    std::vector<std::string> arguments; // "@" stands for the scratch folder
    bool at_the_flush;                  // else at the naming of the files
    int nth;
    int signal_number;
    outcome expected;
    const char *says; // stderr, exactly
};

void PrintTo(const commit_case &c, std::ostream *out) { *out << c.name; }

class LastMoment : public ::testing::TestWithParam<commit_case> {};

TEST_P(LastMoment, SignalEndsTheRunAndTheFilesAreAllOrNothing) {
    const commit_case &c = GetParam();
    scratch_folder folder;
    if (!has_unnamed_files(folder.root())) GTEST_SKIP() << folder.root() << " has no unnamed files (O_TMPFILE)";
    write_audio(folder.path("in.wav"), signal_in, 2, rate, wav16);
    write_audio(folder.path("out.wav"), test_signal(1000, 2, 7), 2, rate, wav16);
    write_bytes(folder.path("out.png"), "an older picture");
    std::filesystem::create_directory(folder.path("demo"));
    const auto before = folder.snapshot();
    std::vector<std::string> arguments;
    for (const std::string &argument : c.arguments)
        arguments.push_back(argument[0] == '@' ? folder.root() + argument.substr(1) : argument);

    syscall_stop stop{c.at_the_flush ? flush_in(folder.root()) : naming_in_any_folder(), c.nth,
                      [&](int pid) { kill(pid, c.signal_number); }};
    const command_result result = run_with_stop(arguments, stop, allow_core_files);
    ASSERT_TRUE(stop.reached) << result.err;
    EXPECT_EQ(result.signal, c.signal_number) << result.err;
    EXPECT_FALSE(result.core_dumped);
    EXPECT_EQ(result.err, c.says);
    auto after = folder.snapshot();
    if (c.expected == outcome::nothing_written) {
        EXPECT_TRUE(after == before) << "a file was replaced, or one was left behind";
        return;
    }
    std::string names;
    for (const auto &[name, bytes] : after) names += name + " ";
    const bool demo = arguments[0] == "--demo";
    EXPECT_EQ(names, demo ? "demo demo/demo-in.wav demo/demo-out.wav demo/demo.png in.wav out.png out.wav "
                          : "demo in.wav out.png out.wav ");
    if (demo) return;
    EXPECT_EQ(read_audio(folder.path("out.wav")).samples, library_render(signal_in));
    EXPECT_NE(after["out.png"], before.at("out.png"));
}

const char *const nothing = "quenvale: interrupted; nothing was written\n";
const char *const everything = "quenvale: interrupted once everything was written\n";

const commit_case commit_cases[] = {
    {"term_during_the_flush", {"@/in.wav", "@/out.wav"}, true, 1, SIGTERM, outcome::nothing_written, nothing},
    {"int_during_the_flush_of_the_picture",
     {"--plot", "@/out.png", "@/in.wav", "@/out.wav"},
     true,
     2,
     SIGINT,
     outcome::nothing_written,
     nothing},
    {"kill_during_the_flush_of_the_picture",
     {"--plot", "@/out.png", "@/in.wav", "@/out.wav"},
     true,
     2,
     SIGKILL,
     outcome::nothing_written,
     ""},
    {"quit_during_the_flush_leaves_no_core",
     {"@/in.wav", "@/out.wav"},
     true,
     1,
     SIGQUIT,
     outcome::nothing_written,
     nothing},
    {"hup_during_the_demos_flush", {"--demo", "@/demo"}, true, 3, SIGHUP, outcome::nothing_written, nothing},
    {"term_during_the_renames",
     {"--plot", "@/out.png", "@/in.wav", "@/out.wav"},
     false,
     1,
     SIGTERM,
     outcome::everything_written,
     everything},
    {"quit_during_the_last_rename",
     {"--plot", "@/out.png", "@/in.wav", "@/out.wav"},
     false,
     4,
     SIGQUIT,
     outcome::everything_written,
     everything},
    {"hup_during_the_demos_renames", {"--demo", "@/demo"}, false, 2, SIGHUP, outcome::everything_written, everything},
};

INSTANTIATE_TEST_SUITE_P(Cases, LastMoment, ::testing::ValuesIn(commit_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A file system without unnamed files, as seccomp makes it: the hidden file
// written from the start goes again on every way the run can end.
struct fallback_case {
    std::string name;
    std::string script; // run by bash in the folder; prints the command's status
    std::string status;
};

void PrintTo(const fallback_case &c, std::ostream *out) { *out << c.name; }

class NamedFileFallback : public ::testing::TestWithParam<fallback_case> {};

TEST_P(NamedFileFallback, LeavesNoHiddenFile) {
    scratch_folder folder;
    write_audio(folder.path("in.wav"), signal_in, 2, rate, wav16);
    write_audio(folder.path("out.wav"), test_signal(1000, 2, 7), 2, rate, wav16);
    const auto before = folder.snapshot();
    const command_result result = run_quenvale(
        {"-c", GetParam().script},
        [&] {
            setenv("QUENVALE", cli_path().c_str(), 1);
            if (chdir(folder.root().c_str()) != 0 || !without_unnamed_files()) _exit(77);
        },
        {}, "/bin/bash");
    ASSERT_NE(result.exit_code, 77) << "cannot install the seccomp filter here";
    EXPECT_EQ(result.out, GetParam().status + "\n") << result.err;
    auto after = folder.snapshot();
    for (const auto &[name, bytes] : after) EXPECT_FALSE(name.starts_with(".quenvale-")) << name << " was left";
    after.erase("out.wav");
    after.erase("out.png");
    auto kept = before;
    kept.erase("out.wav");
    EXPECT_TRUE(after == kept);
}

const fallback_case fallback_cases[] = {
    {"a_whole_run", "\"$QUENVALE\" in.wav out.wav; echo $?", "0"},
    {"death_by_sigpipe", "\"$QUENVALE\" --plot out.png in.wav - | head -c 100 > /dev/null; echo ${PIPESTATUS[0]}",
     "141"},
    {"a_write_error", "(ulimit -f 16; \"$QUENVALE\" in.wav out.wav 2>/dev/null; echo $?)", "1"},
};

// `signal` (as kill names it) while the input is half read: the FIFO held
// open both ways, half the file is there, the rest never comes.
fallback_case signal_while_reading(const std::string &signal, int number) {
    return {"sig" + signal + "_while_reading",
            "mkfifo live.wav; exec 3<>live.wav; head -c 50000 in.wav >&3; \"$QUENVALE\" live.wav out.wav 2>/dev/null & "
            "q=$!; while ! ls -A | grep -q '^[.]quenvale-'; do sleep 0.01; done; kill -" +
                signal + " $q; wait $q; s=$?; exec 3>&-; rm live.wav; echo $s",
            std::to_string(128 + number)};
}

// Every catchable signal whose default action ends the process, but for
// those that a fault raises (SIGSEGV, SIGBUS, ...), those ignored throughout
// (SIGPIPE's run is above, SIGXFSZ's is a write error), and SIGINT and
// SIGQUIT, which a job started with & ignores from the start (the command's
// Interrupt suite sends those).
const fallback_case signal_cases[] = {
    signal_while_reading("TERM", SIGTERM),     signal_while_reading("HUP", SIGHUP),
    signal_while_reading("USR1", SIGUSR1),     signal_while_reading("USR2", SIGUSR2),
    signal_while_reading("ALRM", SIGALRM),     signal_while_reading("VTALRM", SIGVTALRM),
    signal_while_reading("PROF", SIGPROF),     signal_while_reading("XCPU", SIGXCPU),
    signal_while_reading("STKFLT", SIGSTKFLT), signal_while_reading("IO", SIGIO),
    signal_while_reading("PWR", SIGPWR),       signal_while_reading("RTMIN", SIGRTMIN),
    signal_while_reading("RTMAX", SIGRTMAX),
};

INSTANTIATE_TEST_SUITE_P(Signals, NamedFileFallback, ::testing::ValuesIn(signal_cases),
                         [](const auto &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Ends, NamedFileFallback, ::testing::ValuesIn(fallback_cases),
                         [](const auto &info) { return info.param.name; });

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
            const rlimit limit{40000, 40000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("in.png: cannot write the picture"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(folder.snapshot(), before);
}

} // namespace
