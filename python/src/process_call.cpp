// SPDX-License-Identifier: MIT
#include "process_call.h"

#include <new>
#include <string>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// Takes a process call straight from CPython, sorts its arguments into three slots, finds the C++
// effect inside the Python object and hands over to that object's own process. C++ exceptions are
// turned into Python errors before control returns to the interpreter. add_process_method has to
// run before any call, because it stores the type record that effect_of uses to look into an
// instance. The slot order, audio, out, layout, is shared by argument_index and process_call and
// must stay the same in both.
const py::detail::type_info *effect_type = nullptr;

// An object made by Effect.__new__ alone has the right type but no C++ value behind it, hence the
// test before the cast. The reference is borrowed from self and lasts no longer than it.
effect &effect_of(PyObject *self) {
    // The method's descriptor has checked that self is an Effect.
    const py::detail::value_and_holder held =
        reinterpret_cast<py::detail::instance *>(self)->get_value_and_holder(effect_type, false);
    if (!held || !held.holder_constructed() || held.value_ptr() == nullptr)
        throw py::type_error("process: the Effect was never initialised (Effect.__init__ did not run)");
    return *static_cast<effect *>(held.value_ptr());
}

// Which of the three arguments a keyword names, or -1. Keywords written in
// the caller's code come interned, so the names are compared as pointers
// first; the text is compared only for a name built at run time.
int argument_index(PyObject *name) {
    // Made on the first call and held for the life of the process, so the pointers stay valid for
    // comparison.
    static PyObject *const interned[] = {PyUnicode_InternFromString("audio"), PyUnicode_InternFromString("out"),
                                         PyUnicode_InternFromString("layout")};
    for (int i = 0; i < 3; ++i)
        if (name == interned[i]) return i;
    for (int i = 0; i < 3; ++i)
        if (interned[i] != nullptr && PyUnicode_Compare(name, interned[i]) == 0) return i;
    return -1;
}

// The caller is C code, which no exception may pass through. args holds borrowed references, the
// positional arguments first and then the keyword values in the order of kwnames. For process(a,
// out=b), nargs is 1, args is {a, b} and kwnames is ("out",), so b is args[1 + 0] and lands in
// given[1].
PyObject *process_call(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) noexcept {
    try {
        if (nargs > 1)
            throw py::type_error("process() takes 1 positional argument but " + std::to_string(nargs) + " were given");
        PyObject *given[3] = {nargs == 1 ? args[0] : nullptr, nullptr, nullptr};
        // CPython passes a null kwnames when the call has no keywords.
        const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
        for (Py_ssize_t k = 0; k < keywords; ++k) {
            PyObject *name = PyTuple_GET_ITEM(kwnames, k);
            const int index = argument_index(name);
            if (index < 0)
                throw py::type_error("process() got an unexpected keyword argument '" +
                                     py::str(name).cast<std::string>() + "'");
            // Catches process(a, audio=b), where the positional argument has already filled slot
            // 0.
            if (given[index] != nullptr)
                throw py::type_error("process() got multiple values for argument '" +
                                     py::str(name).cast<std::string>() + "'");
            given[index] = args[nargs + k];
        }
        if (given[0] == nullptr) throw py::type_error("process() missing 1 required argument: 'audio'");
        // An omitted out or layout becomes None, the same as passing None explicitly. release()
        // gives the result's reference to the interpreter, which then owns it.
        return effect_of(self)
            .process(given[0], given[1] ? given[1] : Py_None, given[2] ? given[2] : Py_None)
            .release()
            .ptr();
    } catch (py::error_already_set &error) {
        error.restore();
    } catch (const py::builtin_exception &error) {
        // pybind11's type_error and value_error arrive here and become TypeError and ValueError.
        // They derive from std::exception, so this handler must stay ahead of the general one,
        // which would make them RuntimeError.
        error.set_error();
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    } catch (const std::exception &error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    // Null tells CPython to raise the error set by the handler above.
    return nullptr;
}

// The first lines give inspect.signature and help() the signature.
PyMethodDef process_definition = {"process", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(process_call)),
                                  METH_FASTCALL | METH_KEYWORDS,
                                  R"doc(process($self, /, audio, *, out=None, layout=None)
--

Renders the next block of the stream and returns it.

audio is int16, float32 or float64: interleaved (frames, 2) or planar (2, frames)
stereo, or mono as (frames,), (frames, 1) or (1, frames), which is duplicated into
both channels. Floats become round(x * 32768), halves away from zero, clamped,
NaN as 0, and come back as x / 32768. The result has the input's dtype and layout,
in stereo. A shape that reads both ways, (1, 1), (1, 2), (2, 1) or (2, 2), reads
as layout="interleaved" or layout="planar" says, else as Effect.layout (given to
Effect, or the layout of the stream's last call that had one), else is refused.
out= renders into a given array of the result's dtype and shape, which may be the
input itself. Consecutive calls behave like one long call. The GIL is released
while the core renders a call of 8192 frames or more.
)doc"};

} // namespace

void add_process_method(py::class_<effect> &cls) {
    effect_type = py::detail::get_type_info(typeid(effect));
    auto *type = reinterpret_cast<PyTypeObject *>(cls.ptr());
    // The descriptor checks the type of self on each call, which effect_of relies on before its
    // cast. It keeps a pointer to process_definition, which therefore needs static storage.
    PyObject *method = PyDescr_NewMethod(type, &process_definition);
    if (method == nullptr) throw py::error_already_set();
    cls.attr("process") = py::reinterpret_steal<py::object>(method);
}

} // namespace quenvale::python
