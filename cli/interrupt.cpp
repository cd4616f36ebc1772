// SPDX-License-Identifier: MIT
#include "interrupt.h"

#include "errors.h"

#include <csignal>
#include <cstdlib>

namespace quenvale {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void note_signal(int signal_number) { pending_signal = signal_number; }

} // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on a live stream returns, so that the
    // interrupt is seen at once.
    action.sa_flags = 0;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

int pending_interrupt() { return pending_signal; }

void throw_if_interrupted() {
    if (pending_signal != 0) throw interrupted();
}

void die_by_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

} // namespace quenvale
