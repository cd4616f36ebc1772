// SPDX-License-Identifier: MIT
// quenvale.process_batch: independent clips, each from cleared lines, on
// threads of our own with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

namespace quenvale::python {

pybind11::object process_batch(pybind11::handle clips, pybind11::handle params, pybind11::handle layout,
                               pybind11::handle jobs);

} // namespace quenvale::python
