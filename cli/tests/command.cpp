// SPDX-License-Identifier: MIT
#include "command.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Runs a program in a forked child, waits for it to end and returns its exit state, peak memory
// and both output streams. run_shell is a thin layer over run_quenvale that swaps in /bin/sh and
// prepares the child through the before_exec hook. Output travels through two temporary files that
// the parent creates before the fork, so that the child inherits their descriptors, and that are
// read and deleted only after the child has been waited for.
std::string slurp_and_remove(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

// A file, not a pipe, so that a stuck child cannot deadlock the test on a full pipe.
int capture_file(std::string &path) {
    // mkstemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quenvale-capture-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) throw std::runtime_error("cannot create a capture file");
    path = name;
    return descriptor;
}

} // namespace

const std::string &cli_path() {
    static const std::string path = [] {
        const char *chosen = std::getenv("QUENVALE_TEST_CLI");
        return std::string(chosen != nullptr ? chosen : QUENVALE_CLI_PATH);
    }();
    return path;
}

const std::string &library_path() {
    static const std::string path = [] {
        const char *chosen = std::getenv("QUENVALE_TEST_LIBRARY");
        return std::string(chosen != nullptr ? chosen : QUENVALE_LIBRARY_PATH);
    }();
    return path;
}

command_result run_shell(const std::string &script, const std::string &folder,
                         const std::function<void()> &before_exec) {
    return run_quenvale(
        {"-c", script},
        [&] {
            // Set in the child, after the fork, so the test process keeps its own environment and
            // working folder.
            setenv("QUENVALE", cli_path().c_str(), 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            if (before_exec) before_exec();
        },
        {}, "/bin/sh");
}

command_result run_quenvale(const std::vector<std::string> &arguments, const std::function<void()> &before_exec,
                            const std::function<void(int pid)> &while_running, const std::string &executable) {
    std::string out_path, err_path;
    const int out = capture_file(out_path);
    const int err = capture_file(err_path);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(executable.c_str()));
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Runs after the standard streams are in place, so a hook can put its own descriptor over
        // one of them.
        if (before_exec) before_exec();
        execv(executable.c_str(), argv.data());
        // _exit, not exit: the child holds a copy of the parent's stdio buffers and exit handlers,
        // which must not run twice.
        _exit(127);
    }
    close(out);
    close(err);
    // The child has not been reaped yet, so its pid cannot have passed to another process.
    if (while_running) while_running(pid);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);

    command_result result;
    result.max_resident_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (WIFSIGNALED(status)) result.core_dumped = WCOREDUMP(status);
    result.out = slurp_and_remove(out_path);
    result.err = slurp_and_remove(err_path);
    return result;
}
