// SPDX-License-Identifier: MIT
// The command's interrupt.h as the module implements it: no signal handler
// of ours is installed (Python's own handler sees Ctrl-C); a worker thread
// names the stop flag of its call, and the file code's checks between blocks
// read that flag as the command's read a signal that arrived.
#pragma once

#include <atomic>

namespace quenvale::python {

// What pending_interrupt() and throw_if_interrupted() read on this thread
// until it is cleared (nullptr).
void watch_stop_flag(const std::atomic<bool> *stop);

} // namespace quenvale::python
