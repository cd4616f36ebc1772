// SPDX-License-Identifier: MIT
#include "syscall_stop.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>

namespace {

// What descriptor `descriptor` of `pid` points to.
std::string target_of(int pid, unsigned long long descriptor) {
    std::error_code error;
    // On failure, such as a descriptor that is not open, read_symlink gives an empty path, so the
    // prefix test in flush_in simply does not match.
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), error)
        .string();
}

// Follows the traced child from one stop to the next until the stop is
// reached, then detaches. Returns without reaping, so run_quenvale collects
// the exit status.
void trace(int pid, syscall_stop &stop) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return; // the stop after exec
    // TRACESYSGOOD sets bit 0x80 in the stop signal of system call stops, which tells them from a
    // real SIGTRAP. EXITKILL kills the child if the tracer exits first.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0, deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) return;
        deliver = 0;
        siginfo_t info{};
        // WNOWAIT only peeks: an exit stays unreaped for run_quenvale, while a stop is consumed by
        // the waitpid below.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOWAIT) != 0) return;
        if (info.si_code != CLD_TRAPPED && info.si_code != CLD_STOPPED) return; // it ended: leave it to the caller
        if (waitpid(pid, &status, 0) != pid) return;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status); // a signal of its own: pass it on
            continue;
        }
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) return;
        // Each call stops the child on entry and again on exit; counting entries alone keeps one
        // call from counting twice.
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        // The count rises only on a match: with nth = 2, the first match makes seen 1 and goes on,
        // the second makes it 2 and stops there.
        if (!stop.matches(pid, static_cast<long>(call.entry.nr), call.entry.args) || ++seen < stop.nth) continue;
        stop.reached = true;
        // The child is still held at the entry, so a signal sent here is pending before the call
        // does its work; the detach then lets it run.
        stop.act(pid);
        ptrace(PTRACE_DETACH, pid, nullptr, 0);
        return;
    }
}

} // namespace

command_result run_with_stop(const std::vector<std::string> &arguments, syscall_stop &stop,
                             const std::function<void()> &before_exec) {
    return run_quenvale(
        arguments,
        [&] {
            if (before_exec) before_exec();
            // Comes after before_exec, so that hook runs untraced. The exec that follows stops the
            // child, which is the stop trace waits for first.
            ptrace(PTRACE_TRACEME, 0, nullptr, 0);
        },
        [&](int pid) { trace(pid, stop); });
}

std::function<bool(int, long, const uint64_t *)> flush_in(const std::string &folder) {
    // The folder is captured by value, so the matcher may outlive the argument. The added slash
    // keeps /tmp/a from matching /tmp/ab/file.
    return [folder](int pid, long number, const uint64_t *arguments) {
        return (number == SYS_fsync || number == SYS_fdatasync) &&
               target_of(pid, arguments[0]).starts_with(folder + "/");
    };
}

std::function<bool(int, long, const uint64_t *)> naming_in_any_folder() {
    return [](int, long number, const uint64_t *) {
        // Paths are not examined, so a rename or link anywhere counts towards nth.
        return number == SYS_linkat || number == SYS_renameat || number == SYS_renameat2 || number == SYS_rename ||
               number == SYS_link;
    };
}

bool without_unnamed_files() {
    // Jump offsets count the instructions to skip: a call other than openat skips 3, landing on
    // the second ALLOW. Adding or removing an instruction means recounting them.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, __O_TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __O_TMPFILE, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // An unprivileged process may install a filter only after setting no_new_privs, so the order
    // matters. The filter survives exec and thus reaches the command.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
