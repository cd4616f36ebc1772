// SPDX-License-Identifier: MIT
#include "clip_batch.h"

#include "audio_arrays.h"
#include "effect.h"
#include "parallel.h"
#include "parameters.h"
#include "result_memory.h"
#include "type_name.h"

#include <pybind11/numpy.h>

#include <vector>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// Turns the Python arguments of one batch call into pairs of sample views and renders the pairs in
// parallel. process_batch settles the layout, makes the stereo results and lists one view pair per
// clip; clip_parameters then gives a set of values for the same index, and render_clips hands the
// indexes out to worker threads. Work on Python objects is finished before the workers start,
// since they handle only views and plain values. A view owns nothing, so the arrays behind it have
// to stay referenced until the last worker is done.
struct clip {
    audio_view input;
    audio_view output;
};

std::string clip_name(std::size_t index) { return "clip " + std::to_string(index); }

// One set of values per clip, from None, a mapping, a sequence of mappings or
// an integer array of shape (clips, 5).
std::vector<parameter_values> clip_parameters(py::handle params, std::size_t count) {
    // None gives each clip the defaults, so the returned vector has `count` entries here as in the
    // other branches, and render_clips can index it without a check.
    if (params.is_none()) return std::vector<parameter_values>(count, default_values());
    // PyMapping_Check also holds for lists and arrays, because they support item access. Ruling
    // out sequences leaves dicts and their like; their one set of values is checked once and
    // copied to each clip.
    if (PyMapping_Check(params.ptr()) && !PySequence_Check(params.ptr()))
        return std::vector<parameter_values>(count, parameters_from_mapping(params));
    std::vector<parameter_values> values(count);
    if (py::isinstance<py::array>(params)) {
        const auto array = py::reinterpret_borrow<py::array>(params);
        // The dtype is settled first, so that a float array is a TypeError whatever its shape, and
        // 1.5 is never cut down to 1.
        if (array.dtype().kind() != 'i' && array.dtype().kind() != 'u')
            throw py::type_error("params: expected an integer array of shape (clips, 5), not " +
                                 py::str(array.dtype().ptr()).cast<std::string>());
        // ndim comes first because the shape may only be asked for axes that exist. For 3 clips,
        // (3, 5) passes; (5,) and (5, 3) do not.
        if (array.ndim() != 2 || static_cast<std::size_t>(array.shape(0)) != count ||
            array.shape(1) != PLUGIN_PARAM_COUNT)
            throw py::value_error("params: expected shape (" + std::to_string(count) + ", 5), one row per clip");
        for (std::size_t c = 0; c < count; ++c)
            for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
                // Each value is read as a Python object rather than cast to int16, so a number too
                // large for int16 reaches checked_value whole instead of wrapped into the range.
                const py::object value = array[py::make_tuple(c, i)];
                try {
                    values[c][i] = checked_value(i, value);
                } catch (py::value_error &error) {
                    // Thrown anew with the clip's index in front, since the message from
                    // checked_value cannot know which row it came from.
                    throw py::value_error(clip_name(c) + ": " + error.what());
                }
            }
        return values;
    }
    // A str is a sequence too, so it is ruled out by name; otherwise its letters would be taken
    // for mappings.
    if (!py::isinstance<py::sequence>(params) || py::isinstance<py::str>(params))
        throw py::type_error("params: expected None, a mapping, a sequence of mappings or an integer array of shape "
                             "(clips, 5)");
    const auto sequence = py::reinterpret_borrow<py::sequence>(params);
    if (sequence.size() != count)
        throw py::value_error("params: " + std::to_string(sequence.size()) + " mappings for " + std::to_string(count) +
                              " clips");
    // Both kinds of error keep their type and gain the clip's name, so a caller can still tell a
    // wrong value from a wrong type.
    for (std::size_t c = 0; c < count; ++c) {
        try {
            values[c] = parameters_from_mapping(sequence[c]);
        } catch (py::value_error &error) {
            throw py::value_error(clip_name(c) + ": " + error.what());
        } catch (py::type_error &error) {
            throw py::type_error(clip_name(c) + ": " + error.what());
        }
    }
    return values;
}

void render_clips(const std::vector<clip> &clips, const std::vector<parameter_values> &values, std::size_t workers) {
    // The shared counter gives out each index once, so no two workers write the same output, and a
    // worker that drew a short clip simply comes back for another.
    std::atomic<std::size_t> next{0};
    run_workers(workers, [&](const std::atomic<bool> &stop) {
        // `stop` is looked at before an index is taken, so a stop lets the clips in work finish
        // and starts no more. Each worker leaves on drawing an index past the end: with 3 clips,
        // on 3 or higher.
        for (std::size_t c; !stop && (c = next++) < clips.size();) {
            // A new state for each clip keeps one clip's echoes out of the next, whichever thread
            // renders them and in whatever order.
            effect_state state(values[c]);
            render_audio(clips[c].input, clips[c].output,
                         [&state](int16_t *block, std::ptrdiff_t frames) { state.render(block, frames); });
        }
    });
}

} // namespace

namespace {

const char *const batch_advice = "to process_batch";

// The layout the list's clips say by their shapes when they all say one,
// for the clips whose shapes fit both.
layout_choice common_layout(const py::sequence &clips) {
    // Clips that say unsaid, planar and planar give planar. One interleaved clip among them gives
    // unsaid, which leaves the ambiguous clip undecided.
    layout_choice common = layout_choice::unsaid;
    for (const py::handle item : clips) {
        const layout_choice own = layout_of_shape(item);
        if (own == layout_choice::unsaid) continue;
        if (common != layout_choice::unsaid && common != own) return layout_choice::unsaid;
        common = own;
    }
    return common;
}

} // namespace

py::object process_batch(py::handle clips, py::handle params, py::handle layout, py::handle jobs) {
    // jobs and layout are read first, so a bad one is refused before any result is allocated.
    const std::size_t workers = worker_count(jobs);
    const layout_choice said = layout_from(layout);
    std::vector<clip> views;
    py::object results;
    // Arrays and results stay referenced here while the workers run.
    std::vector<py::array> inputs;
    if (py::isinstance<py::array>(clips)) {
        const auto array = py::reinterpret_borrow<py::array>(clips);
        // (clips, channels, frames), or (clips, frames, channels) when said.
        const bool planar = said != layout_choice::interleaved;
        // An unsaid layout counts as planar here, and the shape is not used to guess: (10, 480, 2)
        // is refused unless layout says interleaved, because axis 1 holds neither 1 nor 2.
        const int channels_axis = planar ? 1 : 2, frames_axis = planar ? 2 : 1;
        if (array.ndim() != 3 || (array.shape(channels_axis) != 1 && array.shape(channels_axis) != 2))
            throw py::value_error(planar ? "clips: expected a list of arrays or one array of shape (clips, 2, frames)"
                                         : "clips: expected a list of arrays or, with layout='interleaved', one array "
                                           "of shape (clips, frames, 2)");
        audio_shape shape{sample_type_of(array, "clips"), planar, static_cast<int>(array.shape(channels_axis)),
                          array.shape(frames_axis)};
        const py::ssize_t frames = shape.frames;
        // The result has two channels even for mono input: (4, 1, 480) gives (4, 2, 480), and
        // interleaved (4, 480, 1) gives (4, 480, 2).
        const py::ssize_t result_shape[3] = {array.shape(0), planar ? 2 : frames, planar ? frames : 2};
        py::array result = new_kept_result(array.dtype(), 3, result_shape);
        for (py::ssize_t c = 0; c < array.shape(0); ++c) {
            // Strides count bytes, hence the char pointer. Taking them from the array lets a
            // sliced or reversed one be read in place. The const_cast is there because audio_view
            // has one pointer type for inputs and outputs.
            audio_view input{static_cast<char *>(const_cast<void *>(array.data())) + c * array.strides(0),
                             shape.type,
                             shape.frames,
                             shape.channels,
                             array.strides(frames_axis),
                             array.strides(channels_axis)};
            // The strides are the result's own; the input's may differ, for instance when it is
            // mono or a slice.
            audio_view output{static_cast<char *>(result.mutable_data()) + c * result.strides(0),
                              shape.type,
                              shape.frames,
                              2,
                              result.strides(frames_axis),
                              result.strides(channels_axis)};
            views.push_back({input, output});
        }
        inputs.push_back(array);
        results = result;
    } else if (py::isinstance<py::sequence>(clips) && !py::isinstance<py::str>(clips)) {
        const auto sequence = py::reinterpret_borrow<py::sequence>(clips);
        const layout_choice usual = said == layout_choice::unsaid ? common_layout(sequence) : said;
        py::list list;
        for (std::size_t c = 0; c < sequence.size(); ++c) {
            const py::object item = sequence[c];
            audio_shape shape = read_shape(item, said, usual, batch_advice, clip_name(c));
            // The order matters: the input's view needs the channel count that was read from the
            // input, and only then is `shape` turned to stereo for the result's view.
            py::array result = new_result(shape);
            const audio_view input = view_of(item, shape);
            shape.channels = 2;
            views.push_back({input, view_of(result, shape)});
            // A sequence may make its items on request, and then this is the only reference that
            // keeps the samples alive during the render.
            inputs.push_back(py::reinterpret_borrow<py::array>(item));
            list.append(result);
        }
        results = list;
    } else {
        throw py::type_error("clips: expected a list of arrays or one array of shape (clips, 2, frames), not " +
                             type_name(clips));
    }
    // Read after the clips because the number of views says how many sets of values are needed.
    const std::vector<parameter_values> values = clip_parameters(params, views.size());
    // With 8 workers and 3 clips only 3 are started. An empty batch skips the render and returns
    // its empty list or array, but its params have still been checked.
    if (!views.empty()) render_clips(views, values, std::min(workers, views.size()));
    return results;
}

} // namespace quenvale::python
