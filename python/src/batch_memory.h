// SPDX-License-Identifier: MIT
// The memory of process_batch's array results. Fresh pages cost the kernel
// a clearing each, more than the render of them; batches come one after
// another at one size (augmentation), so the last large result freed is
// kept and given to the next batch that needs that many bytes.
#pragma once

#include <pybind11/numpy.h>

namespace quenvale::python {

// A C-ordered array of `dtype` and `shape` (three axes), left unfilled.
pybind11::array new_batch_result(const pybind11::dtype &dtype, const pybind11::ssize_t (&shape)[3]);

} // namespace quenvale::python
