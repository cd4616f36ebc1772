// SPDX-License-Identifier: MIT
#include "effect.h"

#include "audio_arrays.h"
#include "parameter_table.h"
#include "parameters.h"
#include "type_name.h"

#include <pybind11/numpy.h>

#include <climits>

namespace py = pybind11;

namespace quenvale::python {

// Runs a stream of audio through the linked core, keeping the parameters and both delay lines from
// one call to the next. effect_state talks to the core and knows nothing of locks; effect converts
// the Python arguments and holds its lock while it uses that state. Arguments are checked before
// the lock is taken, so a refused call leaves the stream as it was. state copies out what
// set_state puts back. The remembered layout stands apart as an atomic, read by process before it
// locks and updated after it has rendered.
effect_state::effect_state(const parameter_values &values) : lines(values) { clear_lines(); }

void effect_state::render(int16_t *samples, std::ptrdiff_t frames) {
    // Half of INT32_MAX is 1073741823 frames, so that even the count of samples, two per frame,
    // stays within int32: 2147483646.
    constexpr std::ptrdiff_t most = INT32_MAX / 2;
    // `done` counts frames, and the pointer moves two samples for each. 1073741833 frames take two
    // calls, of 1073741823 and 10; zero frames take none.
    for (std::ptrdiff_t done = 0; done < frames; done += most)
        plugin_render(lines.record(), samples + 2 * done, static_cast<int32_t>(std::min(most, frames - done)), 0, 2,
                      16);
}

void effect_state::clear_lines() { plugin_cleanup(nullptr, lines.record()); }

// Tries without waiting first, so an uncontended call keeps the GIL. On return the caller has both
// the mutex and the GIL. The mutex is not recursive: a method that holds it must not call another
// one that locks.
std::unique_lock<std::mutex> effect::lock() {
    std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
    if (!held) {
        py::gil_scoped_release released;
        held.lock();
    }
    return held;
}

// `index` is not checked here; the properties made in module.cpp pass 0 to PLUGIN_PARAM_COUNT - 1.
int16_t effect::parameter(int index) {
    const auto held = lock();
    return state_.lines.parameters()[index];
}

void effect::set_parameter(int index, py::handle value) {
    // Checked before the lock, so a refused value leaves the old one in place. A render holds the
    // lock to its end, so a new value takes hold between calls and not in the middle of one.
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
        // The caller gets `out` itself back, with a reference of its own.
        result = py::reinterpret_borrow<py::object>(out);
    }
    audio_view from = view_of(audio, shape);
    audio_shape stereo = shape;
    // Only the result's description becomes stereo; `shape` keeps the input's channel count, which
    // the view of a copy still needs below.
    stereo.channels = 2;
    const audio_view into = view_of(result, stereo);
    // A result that overlaps the input other than as the same samples would
    // read what it has already written: take the input apart first. The
    // input itself, taken as out=, is the same samples.
    py::object copy;
    if (out.ptr() != audio.ptr() && overlaps(from, into) && !same_samples(from, into)) {
        // The copy has the shape of `audio` but may have other strides, so its view is taken anew.
        // `copy` is declared outside this block to keep the samples alive until the render ends.
        copy = py::module_::import("numpy").attr("array")(audio, py::arg("copy") = true);
        from = view_of(copy, shape);
    }
    {
        // Held for the whole render, with or without the GIL, so the blocks of two calls cannot
        // mix in the delay lines.
        const auto held = lock();
        const auto render = [this](int16_t *block, std::ptrdiff_t frames) { state_.render(block, frames); };
        // 8192 frames release the GIL, 8191 keep it. `released` ends before `held`, so the GIL is
        // taken back while the mutex is still locked; that cannot deadlock, because lock() gives
        // up the GIL while it waits.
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
    // Held until the return, so that parameters, positions and rings belong to one moment.
    // layout() reads an atomic and takes no lock, which is why it can be called from here.
    const auto held = lock();
    // Element 0 of a line is its read position and the ring begins at element 1, hence the + 1.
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

// A read position of the state, as Effect.state gives it: a slot of the ring.
int16_t ring_position(py::handle value, const char *which) {
    const std::string what = std::string("state: the ") + which + " position";
    // Python's bool is a kind of int and would pass as an index, so True is refused by itself.
    // numpy integers pass; floats do not.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(what + " must be an integer, not " + type_name(value));
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    // A number too large for long long sets `overflow` and raises nothing, so it gets the same
    // message as any other outside the ring. With 3000 slots, 2999 is accepted, 3000 and -1 are
    // not.
    const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || wide < 0 || wide >= PLUGIN_RING_SIZE)
        throw py::value_error(what + " = " + py::str(number.ptr()).cast<std::string>() + " is outside the ring 0.." +
                              std::to_string(PLUGIN_RING_SIZE - 1));
    return static_cast<int16_t>(wide);
}

// The entry `key` of the state dict, which must be there.
py::object state_entry(const py::dict &state, const char *key, const char *meaning) {
    if (!state.contains(key)) throw py::value_error(std::string("state: '") + key + "' is missing; " + meaning);
    return state[key];
}

constexpr const char *parameters_meaning = "it maps the five parameter names to values";
constexpr const char *positions_meaning = "it holds the left and right line's read positions";
constexpr const char *lines_meaning = "it is an int16 array of shape (2, 3000), the two rings";

} // namespace

// Reads and checks the entries into locals first and writes to the effect only once it has the
// lock. A new check belongs above that lock, or a refusal could leave half a state behind.
void effect::set_state(py::handle state) {
    if (!py::isinstance<py::dict>(state))
        throw py::type_error("state: expected a dict as Effect.state gives, not " + type_name(state));
    const auto entries = py::reinterpret_borrow<py::dict>(state);
    // 'layout' is optional, so without this test a misspelt 'layuot' would be dropped in silence.
    for (const auto item : entries) {
        const std::string key = py::str(item.first).cast<std::string>();
        if (key != "parameters" && key != "positions" && key != "lines" && key != "layout")
            throw py::value_error("state: unknown entry '" + key +
                                  "'; a state holds parameters, positions, lines and optionally layout");
    }
    const py::object parameters = state_entry(entries, "parameters", parameters_meaning);
    const py::object positions = state_entry(entries, "positions", positions_meaning);
    const py::object lines = state_entry(entries, "lines", lines_meaning);
    if (!PyMapping_Check(parameters.ptr()) || PySequence_Check(parameters.ptr()))
        throw py::type_error(std::string("state: 'parameters' must be a dict; ") + parameters_meaning + ", not " +
                             type_name(parameters));
    // Checked as the constructor checks them, and all five needed.
    const parameter_values values = parameters_from_mapping(parameters);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        if (!parameters.contains(parameter_table[i].symbol))
            throw py::value_error(std::string("state: parameter '") + parameter_table[i].symbol + "' is missing");
    // A str of two letters is also a sequence of length 2, so it is ruled out by name.
    if (!py::isinstance<py::sequence>(positions) || py::isinstance<py::str>(positions) || py::len(positions) != 2)
        throw py::value_error(std::string("state: 'positions' must be a pair; ") + positions_meaning);
    const int16_t left_position = ring_position(positions[py::int_(0)], "left");
    const int16_t right_position = ring_position(positions[py::int_(1)], "right");
    if (!py::isinstance<py::array>(lines))
        throw py::type_error(std::string("state: 'lines' must be a numpy array; ") + lines_meaning + ", not " +
                             type_name(lines));
    const auto ring = py::reinterpret_borrow<py::array>(lines);
    // The values are read below as native int16 without conversion, so any other dtype, even a
    // byte-swapped int16, has to stop here.
    if (!ring.dtype().equal(py::dtype::of<int16_t>()))
        throw py::value_error("state: 'lines' must be int16, not " + py::str(ring.dtype().ptr()).cast<std::string>());
    if (ring.ndim() != 2 || ring.shape(0) != 2 || ring.shape(1) != PLUGIN_RING_SIZE)
        throw py::value_error("state: 'lines' must have the shape (2, 3000), not " +
                              py::str(ring.attr("shape")).cast<std::string>());
    // `rows` follows the array's strides, so a slice or a transposed array reads correctly. It
    // does not check its indexes; the shape test above is what keeps them in bounds.
    const auto rows = ring.unchecked<int16_t, 2>();
    // A state without 'layout' (as older versions gave it) leaves ambiguous shapes undecided.
    const layout_choice layout = entries.contains("layout") ? layout_from(entries["layout"]) : layout_choice::unsaid;

    // What follows is plain copying, so another thread's render works on the old parameters and
    // lines or on the new ones, not on a mixture.
    const auto held = lock();
    layout_.store(layout, std::memory_order_relaxed);
    state_.lines.parameters() = values;
    state_.lines.left_line()[0] = left_position;
    state_.lines.right_line()[0] = right_position;
    // Slot i goes to element i + 1, the reverse of the copy in state().
    for (py::ssize_t i = 0; i < PLUGIN_RING_SIZE; ++i) {
        state_.lines.left_line()[static_cast<std::size_t>(i) + 1] = rows(0, i);
        state_.lines.right_line()[static_cast<std::size_t>(i) + 1] = rows(1, i);
    }
}

// The names come from the table that the constructor's keywords are matched against, so the text
// reads as a call that makes an effect with these parameters. Lines and layout are not shown.
std::string effect::repr() {
    const auto held = lock();
    std::string text = "Effect(";
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        text +=
            std::string(i ? ", " : "") + parameter_table[i].symbol + "=" + std::to_string(state_.lines.parameters()[i]);
    return text + ")";
}

} // namespace quenvale::python
