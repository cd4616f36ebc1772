// SPDX-License-Identifier: MIT
#include "parallel.h"
#include "type_name.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// The processors this process may run on (taskset, a container's or a batch
// system's CPU set), not all the machine has.
std::size_t usable_processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

std::size_t worker_count(py::handle jobs) {
    if (jobs.is_none()) return usable_processors();
    if (PyBool_Check(jobs.ptr()) || !PyLong_Check(jobs.ptr()))
        throw py::type_error("jobs must be an integer or None, not " + type_name(jobs));
    const long long count = jobs.cast<long long>();
    if (count < 1) throw py::value_error("jobs must be 1 or more, not " + std::to_string(count));
    return static_cast<std::size_t>(std::min(count, 4096LL));
}

void run_workers(std::size_t workers, const std::function<void(const std::atomic<bool> &stop)> &work) {
    // Signal handlers run in the main thread between bytecodes: the caller
    // wakes this often to let them run.
    constexpr auto poll = std::chrono::milliseconds(20);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = workers;
    std::vector<std::thread> threads;
    threads.reserve(workers);
    std::string start_failure;
    bool raised = false;
    {
        py::gil_scoped_release released;
        std::unique_lock<std::mutex> held(mutex);
        // Threads that cannot start (a limit of memory or of processes)
        // leave the work to those that did.
        for (std::size_t w = 0; w < workers && start_failure.empty(); ++w) {
            try {
                threads.emplace_back([&] {
                    work(stop);
                    const std::lock_guard<std::mutex> done(mutex);
                    if (--running == 0) finished.notify_all();
                });
            } catch (const std::system_error &error) {
                start_failure = error.what();
                running -= workers - w;
            }
        }
        while (!finished.wait_for(held, poll, [&] { return running == 0; })) {
            held.unlock();
            {
                py::gil_scoped_acquire acquired;
                if (!raised && PyErr_CheckSignals() != 0) {
                    raised = true;
                    stop = true;
                }
            }
            held.lock();
        }
        held.unlock();
        for (std::thread &thread : threads) thread.join();
    }
    if (raised) throw py::error_already_set();
    if (threads.empty()) throw std::runtime_error("no worker thread could start: " + start_failure);
    if (!start_failure.empty()) {
        const std::string warning = "only " + std::to_string(threads.size()) + " of " + std::to_string(workers) +
                                    " worker threads could start (" + start_failure + "); the work ran on those";
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
}

} // namespace quenvale::python
