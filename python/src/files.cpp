// SPDX-License-Identifier: MIT
#include "files.h"

#include "batch/batch.h"
#include "errors.h"
#include "interruption.h"
#include "parallel.h"
#include "parameters.h"
#include "run/apply_effect.h"

#include <atomic>
#include <optional>

namespace py = pybind11;

namespace quenvale::python {
namespace {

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

} // namespace

py::dict file_parameters(py::handle params, py::handle preset) {
    py::dict values = parameter_dict(preset.is_none() ? default_values() : preset_values(preset.cast<std::string>()));
    if (!params.is_none()) {
        // Checked and completed once, then only the given names put in.
        parameters_from_mapping(params);
        for (const auto item : py::dict(py::reinterpret_borrow<py::object>(params))) values[item.first] = item.second;
    }
    return values;
}

std::vector<std::string> corpus_outputs(const std::vector<std::string> &inputs, const std::string &output_dir) {
    try {
        return batch_outputs(inputs, output_dir, "");
    } catch (const usage_error &error) {
        throw py::value_error(error.what());
    }
}

py::list process_files(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                       py::handle parameters, py::handle jobs) {
    if (inputs.size() != outputs.size()) throw py::value_error("as many outputs as inputs are needed");
    const parameter_values values = parameters_from_mapping(parameters);
    const std::size_t workers = std::min(worker_count(jobs), std::max<std::size_t>(inputs.size(), 1));
    std::vector<std::optional<std::string>> errors(inputs.size());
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
            } catch (const std::exception &error) {
                errors[i] = error.what();
            }
        }
    });
    py::list results;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        results.append(py::make_tuple(errors[i] ? py::object(py::str(*errors[i])) : py::object(py::none()), frames[i]));
    return results;
}

} // namespace quenvale::python
