// SPDX-License-Identifier: MIT
// The name of a Python object's type, for messages that say what was given.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace quenvale::python {

inline std::string type_name(pybind11::handle object) {
    return pybind11::str(pybind11::type::handle_of(object).attr("__name__")).cast<std::string>();
}

} // namespace quenvale::python
