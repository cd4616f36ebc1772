// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP only note that they arrived; the work checks
// between blocks and unwinds, so temporary files are removed on the way out.
#pragma once

namespace quenvale {

void catch_interrupts();

// The signal that has arrived, or 0.
int pending_interrupt();

// Throws Interrupted when one of the signals has arrived.
void throw_if_interrupted();

// Ends the process by `signal_number` with its default action, so that a
// calling shell sees the interrupt as such.
[[noreturn]] void die_by_signal(int signal_number);

} // namespace quenvale
