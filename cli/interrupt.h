// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only note that they arrived; the work
// checks between blocks and unwinds, so nothing is left behind. A signal that
// was ignored when the command started (as nohup leaves SIGHUP) stays ignored.
// SIGXFSZ is ignored, so that a file-size limit shows as a write error.
#pragma once

namespace quenvale {

void catch_interrupts();

// The signal that has arrived, or 0.
int pending_interrupt();

// Throws interrupted when one of the signals has arrived.
void throw_if_interrupted();

// Ends the process by `signal_number` with its default action, so that a
// calling shell sees the interrupt as such.
[[noreturn]] void die_by_signal(int signal_number);

} // namespace quenvale
