// SPDX-License-Identifier: MIT
#include "batch_memory.h"

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <cstdlib>
#include <mutex>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// Smaller results come from malloc's own reused memory; a larger one than
// the ceiling is not worth holding on to.
constexpr std::size_t keep_from = std::size_t{16} << 20, keep_up_to = std::size_t{1} << 30;

std::mutex kept_mutex;
void *kept = nullptr;
std::size_t kept_size = 0;

void *allocate(void *, std::size_t size) {
    {
        const std::lock_guard<std::mutex> held(kept_mutex);
        if (kept != nullptr && kept_size == size) {
            void *reused = kept;
            kept = nullptr;
            return reused;
        }
    }
    return std::malloc(size);
}

void *allocate_zeroed(void *, std::size_t count, std::size_t size) { return std::calloc(count, size); }

void *reallocate(void *, void *data, std::size_t size) { return std::realloc(data, size); }

void release(void *, void *data, std::size_t size) {
    if (data != nullptr && size >= keep_from && size <= keep_up_to) {
        const std::lock_guard<std::mutex> held(kept_mutex);
        std::swap(data, kept);
        kept_size = size;
    }
    std::free(data);
}

PyDataMem_Handler handler = {"quenvale_batch", 1, {nullptr, allocate, allocate_zeroed, reallocate, release}};

// numpy's C API, imported on first use; this file is its only user.
PyObject *handler_capsule() {
    static PyObject *capsule = [] {
        if (_import_array() < 0) throw py::error_already_set();
        PyObject *made = PyCapsule_New(&handler, "mem_handler", nullptr);
        if (made == nullptr) throw py::error_already_set();
        return made;
    }();
    return capsule;
}

} // namespace

py::array new_batch_result(const py::dtype &dtype, const py::ssize_t (&shape)[3]) {
    PyObject *capsule = handler_capsule();
    // The handler is numpy's per context: ours for this one array only.
    PyObject *previous = PyDataMem_SetHandler(capsule);
    if (previous == nullptr) throw py::error_already_set();
    npy_intp dims[3] = {shape[0], shape[1], shape[2]};
    PyObject *array = PyArray_NewFromDescr(&PyArray_Type, reinterpret_cast<PyArray_Descr *>(dtype.inc_ref().ptr()), 3,
                                           dims, nullptr, nullptr, 0, nullptr);
    PyObject *restored = PyDataMem_SetHandler(previous);
    Py_DECREF(previous);
    if (restored == nullptr) Py_CLEAR(array);
    Py_XDECREF(restored);
    if (array == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::array>(array);
}

} // namespace quenvale::python
