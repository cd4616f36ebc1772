// SPDX-License-Identifier: MIT
// The memory of large results. Fresh pages cost the kernel a clearing each,
// more than the render of them; results come one after another at one size
// (a stream's blocks, augmentation's batches), so the last large result
// freed is kept and given to the next one that needs that many bytes, until
// quenvale.release_memory() frees it.
#pragma once

#include <pybind11/numpy.h>

#include <cstddef>

namespace quenvale::python {

// Results of at least this many bytes come through the kept memory; smaller
// ones from malloc's own reused memory.
inline constexpr std::size_t kept_from = std::size_t{1} << 20;

// A C-ordered array of `dtype` and the `ndim` axes of `shape`, left unfilled,
// its memory kept for the next such result once it is freed.
pybind11::array new_kept_result(const pybind11::dtype &dtype, int ndim, const pybind11::ssize_t *shape);

// Frees the kept memory and gives malloc's free pages back to the system;
// the bytes of kept memory freed.
std::size_t release_memory();

} // namespace quenvale::python
