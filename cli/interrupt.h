// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other catchable signal whose
// default action ends the process (SIGUSR1, SIGALRM, SIGXCPU, the real-time
// signals, ...; not those a fault raises) only note that they arrived; the file
// code, handed signal_stop(), checks between blocks and unwinds, so nothing
// is left behind. A signal that was ignored when the command started (as
// nohup leaves SIGHUP) stays ignored.
// SIGXFSZ is ignored, so that a file-size limit shows as a write error, and
// SIGPIPE, so that a reader that goes away shows as EPIPE and the run unwinds
// (removing what it made) before it ends by SIGPIPE itself.
#pragma once

#include "interruption.h"

namespace quenvale {

void catch_interrupts();

// The signal that has arrived, or 0.
int pending_interrupt();

// The stop the command hands the file code: requested once one of those
// signals has arrived; while outputs are renamed into place the signals are
// held back in the renaming thread, and one that arrives meanwhile is noted
// once they are released.
const interruption &signal_stop();

// Ends the process by `signal_number` with its default action, so that a
// calling shell sees the interrupt as such; without a core file, since the
// signal is a request to stop, not a fault.
[[noreturn]] void die_by_signal(int signal_number);

} // namespace quenvale
