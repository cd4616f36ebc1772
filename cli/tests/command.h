// SPDX-License-Identifier: MIT
// Runs the quenvale executable as a user would and collects what it said.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct command_result {
    int exit_code = -1; // -1 when it ended by a signal
    int signal = 0;     // the signal that ended it, or 0
    bool core_dumped = false;
    std::string out;
    std::string err;
    long max_resident_kib = 0; // the child's peak resident memory
};

// The executable under test: $QUENVALE_TEST_CLI when set (a copy run as
// another user), else the one this tree built.
const std::string &cli_path();

// The effect library: $QUENVALE_TEST_LIBRARY when set, else this tree's.
const std::string &library_path();

// Runs the command line `quenvale <arguments>`. `before_exec` runs in the child
// (e.g. to set a resource limit); `while_running` runs in the parent with the
// child's pid before it is waited for.
command_result run_quenvale(const std::vector<std::string> &arguments, const std::function<void()> &before_exec = {},
                            const std::function<void(int pid)> &while_running = {},
                            const std::string &executable = cli_path());

// Runs `script` with sh -c in `folder`, with $QUENVALE naming the executable.
command_result run_shell(const std::string &script, const std::string &folder,
                         const std::function<void()> &before_exec = {});
