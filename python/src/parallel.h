// SPDX-License-Identifier: MIT
// Work on threads of our own, with the GIL released, while the calling
// thread watches for Python's signals: Ctrl-C stops the workers at their next
// check and raises KeyboardInterrupt in the caller once they have stopped.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstddef>
#include <functional>

namespace quenvale::python {

// The number of workers `jobs` asks for: None is one per processor the
// process may run on (its affinity); anything
// but a positive integer is a ValueError or TypeError.
std::size_t worker_count(pybind11::handle jobs);

// Runs `work(stop)` on `workers` threads and returns once all have returned.
// `stop` turns true when a signal handler raised; `work` checks it between
// pieces of work. Throws error_already_set with that exception afterwards.
// The GIL must be held on entry; it is released while the workers run.
void run_workers(std::size_t workers, const std::function<void(const std::atomic<bool> &stop)> &work);

} // namespace quenvale::python
