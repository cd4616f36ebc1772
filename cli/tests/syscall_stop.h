// SPDX-License-Identifier: MIT
// Stops the real executable at a chosen system call, from outside: the test
// traces it (ptrace) until it enters that call, acts there (sends a signal,
// typically), and lets it run on untraced. So a signal can be made to arrive
// exactly during the flush or the renames, without a hook in the command.
#pragma once

#include "command.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct syscall_stop {
    // The system call's number and arguments; true for the calls to count.
    std::function<bool(int pid, long number, const uint64_t *arguments)> matches;
    int nth = 1; // stop at the nth matching call
    // Called with the command stopped on entry to that call.
    std::function<void(int pid)> act;
    bool reached = false; // set once it stopped there
};

// Runs `quenvale <arguments>` as run_quenvale does, stopping as `stop` says.
command_result run_with_stop(const std::vector<std::string> &arguments, syscall_stop &stop,
                             const std::function<void()> &before_exec = {});

// Matchers: fsync of a file in `folder` (an unnamed one counts), and the link
// or rename that gives a file in `folder` its name.
std::function<bool(int, long, const uint64_t *)> flush_in(const std::string &folder);
std::function<bool(int, long, const uint64_t *)> naming_in_any_folder();

// Makes every O_TMPFILE open fail with EOPNOTSUPP in the calling process and
// its children, as on a file system without unnamed files (seccomp). For
// before_exec; false when the kernel refuses the filter.
bool without_unnamed_files();
