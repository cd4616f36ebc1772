// SPDX-License-Identifier: MIT
#include "python_interrupt.h"

#include "errors.h"
#include "interrupt.h"

#include <csignal>

namespace quenvale {
namespace {

thread_local const std::atomic<bool> *stop_flag = nullptr;

} // namespace

void python::watch_stop_flag(const std::atomic<bool> *stop) { stop_flag = stop; }

// Python keeps its own handlers; installing the command's would take Ctrl-C
// (and SIGPIPE, SIGXFSZ) from the interpreter.
void catch_interrupts() {}

int pending_interrupt() { return stop_flag != nullptr && stop_flag->load() ? SIGINT : 0; }

void throw_if_interrupted() {
    if (pending_interrupt() != 0) throw interrupted();
}

// Nothing ends the interpreter: the interrupt unwinds to the caller, which
// raises KeyboardInterrupt.
void die_by_signal(int) { throw interrupted(); }

// Python's handler runs on the main thread and only sets the flag that the
// workers read between blocks, so no signal can cut a commit short: there is
// nothing to hold back.
held_signals::held_signals() : before_{} {}

// Not defaulted: the header declares the destructor for the command's, which
// restores the signal mask.
held_signals::~held_signals() {}

} // namespace quenvale
