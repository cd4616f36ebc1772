// SPDX-License-Identifier: MIT
#include "result_memory.h"

// Creates numpy arrays whose data comes from a custom memory handler that holds back one freed
// block for reuse. new_kept_result installs the handler just while it creates an array; numpy
// remembers it with that array and calls release when the data is freed. release parks the block,
// and allocate hands it out again for a request of the same size. Threads share that single slot
// under kept_mutex, and release_memory empties it.
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <mutex>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// A larger result than this is not worth holding on to.
constexpr std::size_t keep_up_to = std::size_t{1} << 30;

std::mutex kept_mutex;
void *kept = nullptr;
// Meaningful only while kept is not null.
std::size_t kept_size = 0;

void *allocate(void *, std::size_t size) {
    {
        const std::lock_guard<std::mutex> held(kept_mutex);
        if (kept != nullptr && kept_size == size) {
            void *reused = kept;
            // Ownership passes to the new array; left in place, the block could be handed out
            // twice.
            kept = nullptr;
            return reused;
        }
    }
    return std::malloc(size);
}

// Bypasses the kept block, which still holds old data.
void *allocate_zeroed(void *, std::size_t count, std::size_t size) { return std::calloc(count, size); }

void *reallocate(void *, void *data, std::size_t size) { return std::realloc(data, size); }

void release(void *, void *data, std::size_t size) {
    if (data != nullptr && size >= kept_from && size <= keep_up_to) {
        const std::lock_guard<std::mutex> held(kept_mutex);
        // Parks the new block and leaves the previous one in data, to be freed below outside the
        // lock. With an empty slot data becomes null, which free ignores.
        std::swap(data, kept);
        kept_size = size;
    }
    std::free(data);
}

PyDataMem_Handler handler = {"quenvale_results", 1, {nullptr, allocate, allocate_zeroed, reallocate, release}};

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

py::array new_kept_result(const py::dtype &dtype, int ndim, const py::ssize_t *shape) {
    PyObject *capsule = handler_capsule();
    // The handler is numpy's per context: ours for this one array only.
    PyObject *previous = PyDataMem_SetHandler(capsule);
    if (previous == nullptr) throw py::error_already_set();
    npy_intp dims[NPY_MAXDIMS];
    std::copy_n(shape, ndim, dims);
    // Creation consumes a reference to the dtype, hence inc_ref. The null data pointer makes numpy
    // allocate through the current handler.
    PyObject *array = PyArray_NewFromDescr(&PyArray_Type, reinterpret_cast<PyArray_Descr *>(dtype.inc_ref().ptr()),
                                           ndim, dims, nullptr, nullptr, 0, nullptr);
    // Runs even when creation failed, so that later arrays do not get this handler.
    PyObject *restored = PyDataMem_SetHandler(previous);
    Py_DECREF(previous);
    if (restored == nullptr) Py_CLEAR(array);
    Py_XDECREF(restored);
    if (array == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::array>(array);
}

// Returns 0 when no block was kept.
std::size_t release_memory() {
    void *freed = nullptr;
    std::size_t size = 0;
    {
        const std::lock_guard<std::mutex> held(kept_mutex);
        std::swap(freed, kept);
        if (freed != nullptr) size = kept_size;
    }
    std::free(freed);
    malloc_trim(0);
    return size;
}

} // namespace quenvale::python
