// SPDX-License-Identifier: MIT
// Effect.process as a method of CPython's own fast calling convention. The
// general dispatcher of pybind11 costs about as much per call as the render
// of a few hundred frames; this one parses the three arguments itself.
#pragma once

#include "effect.h"

#include <pybind11/pybind11.h>

namespace quenvale::python {

// Adds `process(audio, *, out=None, layout=None)` to the class of `effect`.
void add_process_method(pybind11::class_<effect> &cls);

} // namespace quenvale::python
