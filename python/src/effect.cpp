// SPDX-License-Identifier: MIT
#include "effect.h"

#include "audio_arrays.h"
#include "parameter_table.h"
#include "parameters.h"

#include <pybind11/numpy.h>

#include <climits>

namespace py = pybind11;

namespace quenvale::python {

effect_state::effect_state(const parameter_values &values) : lines(values) { clear_lines(); }

void effect_state::render(int16_t *samples, std::ptrdiff_t frames) {
    constexpr std::ptrdiff_t most = INT32_MAX / 2;
    for (std::ptrdiff_t done = 0; done < frames; done += most)
        plugin_render(lines.record(), samples + 2 * done, static_cast<int32_t>(std::min(most, frames - done)), 0, 2,
                      16);
}

void effect_state::clear_lines() { plugin_cleanup(nullptr, lines.record()); }

std::unique_lock<std::mutex> effect::lock() {
    std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
    if (!held) {
        py::gil_scoped_release released;
        held.lock();
    }
    return held;
}

int16_t effect::parameter(int index) {
    const auto held = lock();
    return state_.lines.parameters()[index];
}

void effect::set_parameter(int index, py::handle value) {
    const int16_t checked = checked_value(index, value);
    const auto held = lock();
    state_.lines.parameters()[index] = checked;
}

namespace {

// Below this many frames the render takes less time than releasing and
// retaking the GIL costs, so short calls keep it, as numpy's do.
constexpr std::ptrdiff_t release_gil_from = 8192;

const char *const layout_advice = "to this call or to Effect(layout=...)";

} // namespace

py::object effect::process(py::handle audio, py::handle out, py::handle layout) {
    static const std::string what = "audio";
    const layout_choice said = layout_from(layout);
    const audio_shape shape = read_shape(audio, said, layout_.load(std::memory_order_relaxed), layout_advice, what);
    // A handle, not a py::array: an empty py::array is an array numpy builds.
    py::object result;
    if (out.is_none()) {
        result = new_result(shape);
    } else {
        // The input itself, in stereo, is its own result's shape and dtype.
        if (out.ptr() != audio.ptr() || shape.channels != 2 || !writeable(out)) check_result_array(out, shape);
        result = py::reinterpret_borrow<py::object>(out);
    }
    audio_view from = view_of(audio, shape);
    audio_shape stereo = shape;
    stereo.channels = 2;
    const audio_view into = view_of(result, stereo);
    // A result that overlaps the input other than as the same samples would
    // read what it has already written: take the input apart first. The
    // input itself, taken as out=, is the same samples.
    py::object copy;
    if (out.ptr() != audio.ptr() && overlaps(from, into) && !same_samples(from, into)) {
        copy = py::module_::import("numpy").attr("array")(audio, py::arg("copy") = true);
        from = view_of(copy, shape);
    }
    {
        const auto held = lock();
        const auto render = [this](int16_t *block, std::ptrdiff_t frames) { state_.render(block, frames); };
        if (shape.frames >= release_gil_from) {
            py::gil_scoped_release released;
            render_audio(from, into, render);
        } else {
            render_audio(from, into, render);
        }
    }
    // The call's layout, said or read from a 2-D array, decides the next
    // ambiguous block of the stream.
    if (said != layout_choice::unsaid || py::detail::array_proxy(audio.ptr())->nd == 2)
        layout_.store(shape.planar ? layout_choice::planar : layout_choice::interleaved, std::memory_order_relaxed);
    return result;
}

py::object effect::layout() const { return layout_name(layout_.load(std::memory_order_relaxed)); }

void effect::set_layout(py::handle layout) { layout_.store(layout_from(layout), std::memory_order_relaxed); }

void effect::reset() {
    const auto held = lock();
    state_.clear_lines();
}

py::dict effect::state() {
    py::array_t<int16_t> lines({2, PLUGIN_RING_SIZE});
    const auto held = lock();
    std::copy_n(state_.lines.left_line().begin() + 1, PLUGIN_RING_SIZE, lines.mutable_data(0, 0));
    std::copy_n(state_.lines.right_line().begin() + 1, PLUGIN_RING_SIZE, lines.mutable_data(1, 0));
    py::dict state;
    state["parameters"] = parameter_dict(state_.lines.parameters());
    state["positions"] = py::make_tuple(state_.lines.left_line()[0], state_.lines.right_line()[0]);
    state["lines"] = lines;
    state["layout"] = layout();
    return state;
}

namespace {

// A 16-bit value of the state, unchecked against the parameters' ranges: the
// core clamps what it must.
int16_t state_value(py::handle value, const std::string &what) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error("state: " + what + " must be an integer");
    int overflow = 0;
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || wide < INT16_MIN || wide > INT16_MAX)
        throw py::value_error("state: " + what + " = " + py::str(number.ptr()).cast<std::string>() +
                              " does not fit in 16 bits");
    return static_cast<int16_t>(wide);
}

} // namespace

void effect::set_state(py::handle state) {
    const char *const expected =
        "state: expected a dict of 'parameters' (the five names to values), 'positions' (two integers), "
        "'lines' (an int16 array of shape (2, 3000)) and optionally 'layout', as Effect.state gives";
    // A state without 'layout' (as older versions gave it) leaves ambiguous shapes undecided.
    if (!py::isinstance<py::dict>(state) || !state.contains("parameters") || !state.contains("positions") ||
        !state.contains("lines") || py::len(state) != (state.contains("layout") ? 4U : 3U))
        throw py::value_error(expected);
    const layout_choice layout = state.contains("layout") ? layout_from(state["layout"]) : layout_choice::unsaid;
    const py::object parameters = state["parameters"], positions = state["positions"], lines = state["lines"];
    if (!py::isinstance<py::dict>(parameters) || py::len(parameters) != PLUGIN_PARAM_COUNT)
        throw py::value_error(expected);
    parameter_values values{};
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const char *name = parameter_table[i].symbol;
        if (!parameters.contains(name)) throw py::value_error(std::string(expected) + "; '" + name + "' is missing");
        values[i] = state_value(parameters[name], name);
    }
    if (!py::isinstance<py::sequence>(positions) || py::len(positions) != 2) throw py::value_error(expected);
    const int16_t left_position = state_value(positions[py::int_(0)], "the left position");
    const int16_t right_position = state_value(positions[py::int_(1)], "the right position");
    if (!py::isinstance<py::array>(lines)) throw py::type_error(expected);
    const auto ring = py::reinterpret_borrow<py::array>(lines);
    if (!ring.dtype().equal(py::dtype::of<int16_t>()) || ring.ndim() != 2 || ring.shape(0) != 2 ||
        ring.shape(1) != PLUGIN_RING_SIZE)
        throw py::value_error(expected);
    const auto rows = ring.unchecked<int16_t, 2>();

    const auto held = lock();
    layout_.store(layout, std::memory_order_relaxed);
    state_.lines.parameters() = values;
    state_.lines.left_line()[0] = left_position;
    state_.lines.right_line()[0] = right_position;
    for (py::ssize_t i = 0; i < PLUGIN_RING_SIZE; ++i) {
        state_.lines.left_line()[static_cast<std::size_t>(i) + 1] = rows(0, i);
        state_.lines.right_line()[static_cast<std::size_t>(i) + 1] = rows(1, i);
    }
}

std::string effect::repr() {
    const auto held = lock();
    std::string text = "Effect(";
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        text +=
            std::string(i ? ", " : "") + parameter_table[i].symbol + "=" + std::to_string(state_.lines.parameters()[i]);
    return text + ")";
}

} // namespace quenvale::python
