// SPDX-License-Identifier: MIT
#include "files.h"

#include "batch/batch.h"
#include "errors.h"
#include "interruption.h"
#include "output/atomic_file.h"
#include "parallel.h"
#include "parameters.h"
#include "run/apply_effect.h"

#include <atomic>
#include <optional>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// Lets Python render audio files with the command's own code. file_parameters merges a preset with
// the caller's entries, corpus_outputs names the output files, and process_files checks its
// arguments under the GIL, then shares the files out to threads that call apply_effect on one core
// object. That object is a function-local static, so it is built once, at first use, even when
// several workers arrive together.
const effect_library &linked_core() {
    static const effect_library core(plugin_init, plugin_minmax, plugin_cleanup, plugin_render);
    return core;
}

// The stop of one call: the flag that run_workers sets once Python's signal
// handler has raised (Ctrl-C). No signal handler of ours is installed, and
// nothing needs holding back while outputs are renamed: Python's handler
// runs on the main thread and only sets that flag.
class stop_flag final : public interruption {
public:
    explicit stop_flag(const std::atomic<bool> &flag) : flag_(flag) {}
    bool requested() const override { return flag_.load(); }

private:
    const std::atomic<bool> &flag_;
};

// Names and messages hold the file system's bytes, which need not be UTF-8:
// they come back as os.fsdecode gives them (surrogate escapes).
py::str file_system_text(const std::string &bytes) {
    PyObject *text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

struct file_failure {
    std::string message;
    int code = 0; // errno, where the system said why
};

} // namespace

py::dict file_parameters(py::handle params, py::handle preset) {
    py::dict values = parameter_dict(preset.is_none() ? default_values() : preset_values(preset));
    if (!params.is_none()) {
        // Checked and completed once, then only the given names put in.
        parameters_from_mapping(params);
        for (const auto item : py::dict(py::reinterpret_borrow<py::object>(params))) values[item.first] = item.second;
    }
    return values;
}

py::list corpus_outputs(const std::vector<std::string> &inputs, const std::string &output_dir) {
    std::vector<std::string> outputs;
    try {
        outputs = batch_outputs(inputs, output_dir, "");
    } catch (const usage_error &error) {
        PyErr_SetObject(PyExc_ValueError, file_system_text(error.what()).ptr());
        throw py::error_already_set();
    }
    py::list names;
    for (const std::string &output : outputs) names.append(py::bytes(output));
    return names;
}

std::size_t remove_abandoned(const std::string &folder) {
    py::gil_scoped_release released;
    return remove_abandoned_files(folder);
}

py::list process_files(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                       py::handle parameters, py::handle jobs) {
    if (inputs.size() != outputs.size()) throw py::value_error("as many outputs as inputs are needed");
    const parameter_values values = parameters_from_mapping(parameters);
    const std::size_t workers = std::min(worker_count(jobs), std::max<std::size_t>(inputs.size(), 1));
    std::vector<std::optional<file_failure>> errors(inputs.size());
    std::vector<int64_t> frames(inputs.size(), 0);
    std::atomic<std::size_t> next{0};
    run_workers(workers, [&](const std::atomic<bool> &stop) {
        const stop_flag call_stop(stop);
        for (std::size_t i; !stop && (i = next++) < inputs.size();) {
            const effect_job job{.input = inputs[i],
                                 .output = outputs[i],
                                 .parameters = values,
                                 .stop = call_stop,
                                 .report_progress = [&frames, i](int64_t done, int) { frames[i] = done; }};
            try {
                apply_effect(linked_core(), job);
            } catch (const system_failure &error) {
                errors[i] = {error.what(), error.code};
            } catch (const std::exception &error) {
                errors[i] = {error.what()};
            }
        }
    });
    py::list results;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const py::object error =
            errors[i] ? py::object(py::make_tuple(file_system_text(errors[i]->message), errors[i]->code)) : py::none();
        results.append(py::make_tuple(error, frames[i]));
    }
    return results;
}

} // namespace quenvale::python
