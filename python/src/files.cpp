// SPDX-License-Identifier: MIT
#include "files.h"

#include "apply_effect.h"
#include "batch.h"
#include "errors.h"
#include "options.h"
#include "parallel.h"
#include "parameters.h"
#include "python_interrupt.h"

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

} // namespace

py::dict file_parameters(py::handle params, py::handle preset) {
    py::dict values = parameter_dict(preset.is_none() ? default_values() : preset_values(preset.cast<std::string>()));
    if (!params.is_none()) {
        // Checked and completed once, then only the given names put in.
        parameters_from_mapping(params);
        // Merging the return value of parameters_from_mapping instead would undo the preset, since
        // it is filled up with defaults: {"feedback": 10} would also bring back the default delay.
        for (const auto item : py::dict(py::reinterpret_borrow<py::object>(params))) values[item.first] = item.second;
    }
    return values;
}

std::vector<std::string> corpus_outputs(const std::vector<std::string> &inputs, const std::string &output_dir) {
    batch_job job{inputs, output_dir, "", 1, command_options{}.block_frames, {}};
    try {
        return batch_outputs(job);
    } catch (const usage_error &error) {
        throw py::value_error(error.what());
    }
}

py::list process_files(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                       py::handle parameters, py::handle jobs) {
    if (inputs.size() != outputs.size()) throw py::value_error("as many outputs as inputs are needed");
    const parameter_values values = parameters_from_mapping(parameters);
    // Three files with jobs=8 get 3 workers. Without files one worker starts, finds 0 < 0 false
    // and ends, and the result is an empty list.
    const std::size_t workers = std::min(worker_count(jobs), std::max<std::size_t>(inputs.size(), 1));
    std::vector<std::optional<std::string>> errors(inputs.size());
    std::vector<int64_t> frames(inputs.size(), 0);
    // next++ gives each index to one worker, so the workers write different elements of errors and
    // frames and need no lock.
    std::atomic<std::size_t> next{0};
    run_workers(workers, [&](const std::atomic<bool> &stop) {
        watch_stop_flag(&stop);
        for (std::size_t i; !stop && (i = next++) < inputs.size();) {
            effect_job job{inputs[i],
                           outputs[i],
                           "",
                           std::nullopt,
                           command_options{}.block_frames,
                           values,
                           [&frames, i](int64_t done, int) { frames[i] = done; }};
            try {
                apply_effect(linked_core(), job);
            } catch (const std::exception &error) {
                // A failure is kept with its file and the worker goes on; an exception that left
                // the thread's function would end the process.
                errors[i] = error.what();
            }
        }
        watch_stop_flag(nullptr);
    });
    py::list results;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        results.append(py::make_tuple(errors[i] ? py::object(py::str(*errors[i])) : py::object(py::none()), frames[i]));
    return results;
}

} // namespace quenvale::python
