// SPDX-License-Identifier: MIT
#include "interrupt.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace quenvale {
namespace {

// Turns stop signals into a number the work can poll. catch_interrupts installs a handler that
// does nothing but store the signal in pending_signal, and throw_if_interrupted turns a nonzero
// value into an exception at a point where unwinding is possible. die_by_signal ends the process
// by a given signal, while held_signals blocks the same stop_signals for a scope.
volatile std::sig_atomic_t pending_signal = 0;

// Every signal whose default action ends the process and that can be
// caught, but for those a fault raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT) and the two that are ignored (below): each asks
// the run to stop and take its unfinished files with it.
std::vector<int> stop_signals() {
    std::vector<int> signals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGSTKFLT, SIGIO,   SIGPWR};
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
    return signals;
}

extern "C" void note_signal(int signal_number) { pending_signal = signal_number; }

// Holds the stop signals back for its lifetime, in the calling thread; one
// that arrives meanwhile is noted once they are released.
class held_signals {
public:
    held_signals() {
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal_number : stop_signals()) sigaddset(&stops, signal_number);
        pthread_sigmask(SIG_BLOCK, &stops, &before_);
    }
    ~held_signals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    held_signals(const held_signals &) = delete;
    held_signals &operator=(const held_signals &) = delete;

private:
    sigset_t before_;
};

class signal_interruption final : public interruption {
public:
    bool requested() const override { return pending_signal != 0; }

    void while_publishing(const std::function<void()> &publish) const override {
        const held_signals held;
        publish();
    }
};

} // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on a live stream returns, so that the
    // interrupt is seen at once.
    action.sa_flags = 0;
    for (const int signal_number : stop_signals()) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int pending_interrupt() { return pending_signal; }

const interruption &signal_stop() {
    static const signal_interruption stop;
    return stop;
}

void die_by_signal(int signal_number) {
    // SIGQUIT's default action dumps core into the working folder.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal_number);
    // Reached only if raise returns with the process still alive; SIGINT, number 2, then gives
    // status 130.
    std::_Exit(128 + signal_number);
}

} // namespace quenvale
