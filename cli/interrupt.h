// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only note that they arrived; the work
// checks between blocks and unwinds, so nothing is left behind. A signal that
// was ignored when the command started (as nohup leaves SIGHUP) stays ignored.
// SIGXFSZ is ignored, so that a file-size limit shows as a write error, and
// SIGPIPE, so that a reader that goes away shows as EPIPE and the run unwinds
// (removing what it made) before it ends by SIGPIPE itself.
#pragma once

#include <csignal>

namespace quenvale {

void catch_interrupts();

// The signal that has arrived, or 0.
int pending_interrupt();

// Throws interrupted when one of the signals has arrived.
void throw_if_interrupted();

// Ends the process by `signal_number` with its default action, so that a
// calling shell sees the interrupt as such; without a core file, since the
// signal is a request to stop, not a fault.
[[noreturn]] void die_by_signal(int signal_number);

// Holds the four signals back for its lifetime, in the calling thread and so
// for the renames that commit the outputs; one that arrives meanwhile is
// noted once they are released.
class held_signals {
public:
    held_signals();
    ~held_signals();
    held_signals(const held_signals &) = delete;
    held_signals &operator=(const held_signals &) = delete;

private:
    sigset_t before_;
};

} // namespace quenvale
