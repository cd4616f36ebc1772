// SPDX-License-Identifier: MIT
#include "audio_arrays.h"

#include "cpu_dispatch.h"
#include "result_memory.h"
#include "sample_conversion.h"
#include "type_name.h"

#include <cstring>

namespace py = pybind11;

namespace quenvale::python {
namespace {

// Decides how a numpy array reads as audio and moves its samples to and from blocks of interleaved
// 16-bit stereo. `read_shape` settles type, layout, channels and frames; that shape then drives
// `new_result` or `check_result_array` for the output, and `view_of` turns an array into a plain
// pointer with byte strides. `gather` and `scatter` work on such views alone, picking a loop by
// sample type and then by how the samples lie in memory. Apart from the block each thread keeps
// for itself, the functions here hold no state between calls.
const char *const accepted =
    "an int16, float32 or float64 array of (frames, 2) or (2, frames) stereo, or (frames,), (frames, 1) or "
    "(1, frames) mono";

// Spelled as Python prints a tuple, so one dimension keeps its trailing comma: (500,) but (2,
// 500).
std::string shape_text(const py::array &array) {
    std::string text = "(";
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis)
        text += (axis ? ", " : "") + std::to_string(array.shape(axis));
    return text + (array.ndim() == 1 ? ",)" : ")");
}

std::size_t sample_size(sample_type type) {
    return type == sample_type::int16 ? 2 : type == sample_type::float32 ? 4 : 8;
}

py::dtype dtype_of(sample_type type) {
    return type == sample_type::int16     ? py::dtype::of<int16_t>()
           : type == sample_type::float32 ? py::dtype::of<float>()
                                          : py::dtype::of<double>();
}

// Integers pass through untouched. Both float types go through `to_float`, so a float64 result is
// that value cast to double.
template <typename sample>
sample from_block(int16_t value) {
    if constexpr (std::is_same_v<sample, int16_t>)
        return value;
    else
        return static_cast<sample>(to_float(value));
}

template <typename sample>
int16_t to_block(sample value) {
    if constexpr (std::is_same_v<sample, int16_t>)
        return value;
    else
        return to_sample(value);
}

// Tries the cheapest memory pattern first. The tests look at strides rather than at the layout's
// name, so a (frames, 2) array stored column by column takes the separate-channels path.
template <typename sample>
void gather_as(const audio_view &input, std::ptrdiff_t first, std::ptrdiff_t count, int16_t *block) {
    const char *start = input.data + first * input.frame_stride;
    // With an offset of zero, mono reads the same sample for left and right, so the loops below
    // need no mono case.
    const std::ptrdiff_t right = input.channels == 2 ? input.channel_stride : 0;
    constexpr std::ptrdiff_t size = sizeof(sample);
    // Samples already in block order: for float32 that means a frame stride of 8 and a channel
    // stride of 4. The whole stretch converts as one run of 2 * count samples.
    if (input.channels == 2 && input.frame_stride == 2 * size && input.channel_stride == size) {
        if constexpr (std::is_same_v<sample, int16_t>)
            std::memcpy(block, start, 4 * static_cast<std::size_t>(count));
        else
            samples_from_reals(reinterpret_cast<const sample *>(start), block, 2 * static_cast<std::size_t>(count));
        return;
    }
    // Each channel is contiguous by itself, as in planar stereo or packed mono; the channels may
    // lie any distance apart.
    if (input.frame_stride == size) {
        const auto *left_channel = reinterpret_cast<const sample *>(start);
        const auto *right_channel = reinterpret_cast<const sample *>(start + right);
        if constexpr (std::is_same_v<sample, float>) {
            samples_from_channels(left_channel, right_channel, block, static_cast<std::size_t>(count));
        } else {
            for (std::ptrdiff_t f = 0; f < count; ++f) {
                block[2 * f] = to_block(left_channel[f]);
                block[2 * f + 1] = to_block(right_channel[f]);
            }
        }
        return;
    }
    // Any other strides, including negative ones and those of sliced arrays. Copying through
    // memcpy puts no alignment demand on the address a stride leads to.
    for (std::ptrdiff_t f = 0; f < count; ++f) {
        const char *frame = start + f * input.frame_stride;
        sample left_sample, right_sample;
        std::memcpy(&left_sample, frame, sizeof left_sample);
        std::memcpy(&right_sample, frame + right, sizeof right_sample);
        block[2 * f] = to_block(left_sample);
        block[2 * f + 1] = to_block(right_sample);
    }
}

// The reverse of `gather_as`, except that the output has to be stereo: both channels are written
// through `channel_stride`, with no mono case.
template <typename sample>
void scatter_as(const int16_t *block, const audio_view &output, std::ptrdiff_t first, std::ptrdiff_t count) {
    char *start = output.data + first * output.frame_stride;
    constexpr std::ptrdiff_t size = sizeof(sample);
    // A planar float32 array of shape (2, 1000) comes here, with a frame stride of 4 and a channel
    // stride of 4000.
    if (output.frame_stride == size) {
        auto *left_channel = reinterpret_cast<sample *>(start);
        auto *right_channel = reinterpret_cast<sample *>(start + output.channel_stride);
        if constexpr (std::is_same_v<sample, float>) {
            channels_from_samples(block, left_channel, right_channel, static_cast<std::size_t>(count));
        } else {
            for (std::ptrdiff_t f = 0; f < count; ++f) {
                left_channel[f] = from_block<sample>(block[2 * f]);
                right_channel[f] = from_block<sample>(block[2 * f + 1]);
            }
        }
        return;
    }
    // The output has the block's own sample order, so a single index runs over both channels.
    if (output.frame_stride == 2 * size && output.channel_stride == size) {
        auto *samples = reinterpret_cast<sample *>(start);
        for (std::ptrdiff_t i = 0; i < 2 * count; ++i) samples[i] = from_block<sample>(block[i]);
        return;
    }
    for (std::ptrdiff_t f = 0; f < count; ++f) {
        char *frame = start + f * output.frame_stride;
        const sample left_sample = from_block<sample>(block[2 * f]);
        const sample right_sample = from_block<sample>(block[2 * f + 1]);
        std::memcpy(frame, &left_sample, sizeof left_sample);
        std::memcpy(frame + output.channel_stride, &right_sample, sizeof right_sample);
    }
}

// The lowest and one past the highest byte a view touches.
std::pair<const char *, const char *> extent(const audio_view &view) {
    const char *low = view.data, *high = view.data;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(sample_size(view.type));
    // A negative stride reaches below `data`, so it lowers the low end instead of raising the high
    // one. Three int16 stereo frames in reverse, with strides -4 and 2, give steps of -8 and 2, so
    // the range runs from data - 8 to data + 4, which is 12 bytes. At least one frame is required;
    // `overlaps` rules out empty views first.
    for (const std::ptrdiff_t step : {view.frame_stride * (view.frames - 1), view.channel_stride * (view.channels - 1)})
        (step < 0 ? low : high) += step;
    return {low, high + size};
}

// Whether a 2-D array reads as interleaved, (frames, 1 or 2), and as
// planar, (1 or 2, frames).
std::pair<bool, bool> readings(const py::array &array) {
    // Both axes are read without a check, so callers make sure of two dimensions first. A shape
    // such as (2, 2) gives true twice, (3, 500) false twice.
    const auto is_channels = [](py::ssize_t n) { return n == 1 || n == 2; };
    return {is_channels(array.shape(1)), is_channels(array.shape(0))};
}

// Whether `array` holds one of the three sample types, and which in `type`.
// A flag and an out-parameter rather than std::optional, whose two halves
// stored apart and read back as one word stall the call it is on.
bool known_sample_type(const py::array &array, sample_type &type) {
    // The usual dtypes by their number, without making descriptors to compare.
    const auto *descriptor = py::detail::array_descriptor_proxy(py::detail::array_proxy(array.ptr())->descr);
    // '=' is numpy's mark for native byte order; without it, the type number alone would also
    // accept byte-swapped samples.
    if (descriptor->byteorder == '=') {
        if (descriptor->type_num == py::detail::npy_api::NPY_SHORT_) return type = sample_type::int16, true;
        if (descriptor->type_num == py::detail::npy_api::NPY_FLOAT_) return type = sample_type::float32, true;
        if (descriptor->type_num == py::detail::npy_api::NPY_DOUBLE_) return type = sample_type::float64, true;
    }
    // Descriptors that miss the quick match get a full comparison, which still turns down a
    // foreign byte order.
    const py::dtype dtype = array.dtype();
    if (dtype.equal(py::dtype::of<int16_t>())) return type = sample_type::int16, true;
    if (dtype.equal(py::dtype::of<float>())) return type = sample_type::float32, true;
    if (dtype.equal(py::dtype::of<double>())) return type = sample_type::float64, true;
    return false;
}

} // namespace

sample_type sample_type_of(const py::array &array, const std::string &what) {
    sample_type type{};
    if (known_sample_type(array, type)) return type;
    throw py::type_error(what + ": expected int16, float32 or float64 samples in native byte order, not " +
                         py::str(array.dtype().ptr()).cast<std::string>());
}

// The names are matched exactly, case included. An object that is not a string skips the
// comparisons and ends in the same ValueError.
layout_choice layout_from(py::handle layout) {
    if (layout.is_none()) return layout_choice::unsaid;
    if (PyUnicode_Check(layout.ptr())) {
        if (PyUnicode_CompareWithASCIIString(layout.ptr(), "interleaved") == 0) return layout_choice::interleaved;
        if (PyUnicode_CompareWithASCIIString(layout.ptr(), "planar") == 0) return layout_choice::planar;
    }
    throw py::value_error("layout must be 'interleaved' or 'planar', not " + py::repr(layout).cast<std::string>());
}

py::object layout_name(layout_choice layout) {
    if (layout == layout_choice::unsaid) return py::none();
    return py::str(layout == layout_choice::planar ? "planar" : "interleaved");
}

// The dtype is checked before the shape, so an array wrong in both is reported for its dtype. An
// explicit `layout` outranks the shape, and `usual` is consulted only when the shape fits both
// readings.
audio_shape read_shape(py::handle object, layout_choice layout, layout_choice usual, const char *advice,
                       const std::string &what) {
    if (!py::isinstance<py::array>(object))
        throw py::type_error(what + ": expected " + accepted + ", not " + type_name(object));
    const auto array = py::reinterpret_borrow<py::array>(object);
    audio_shape shape{};
    shape.type = sample_type_of(array, what);

    // One dimension is mono whatever the layout, so `layout` only decides how the stereo result is
    // arranged, and `usual` plays no part.
    if (array.ndim() == 1) {
        shape.planar = layout == layout_choice::planar;
        shape.channels = 1;
        shape.frames = array.shape(0);
        return shape;
    }
    if (array.ndim() != 2) throw py::value_error(what + ": expected " + accepted + ", not shape " + shape_text(array));
    const auto [as_interleaved, as_planar] = readings(array);
    if (layout != layout_choice::unsaid) {
        shape.planar = layout == layout_choice::planar;
        // A named layout has to fit the axes; it is not overridden by a shape that reads only the
        // other way.
        if (!(shape.planar ? as_planar : as_interleaved))
            throw py::value_error(what +
                                  (shape.planar ? ": a planar array is (1, frames) or (2, frames)"
                                                : ": an interleaved array is (frames, 1) or (frames, 2)") +
                                  ", not " + shape_text(array));
    } else if (as_interleaved && as_planar) {
        // The choice changes the audio: (1, 2) is one stereo frame when interleaved but two mono
        // frames when planar. With no layout to go by, the caller is asked instead of guessing.
        if (usual == layout_choice::unsaid)
            throw py::value_error(what + ": shape " + shape_text(array) +
                                  " reads as interleaved and as planar; pass layout='interleaved' or "
                                  "layout='planar' " +
                                  advice);
        shape.planar = usual == layout_choice::planar;
    } else if (!as_interleaved && !as_planar) {
        throw py::value_error(what + ": expected " + accepted + ", not shape " + shape_text(array));
    } else {
        // Exactly one reading holds here, so `as_planar` alone settles it. An empty (0, 2) array
        // lands here as interleaved stereo with zero frames.
        shape.planar = as_planar;
    }
    // The layout picks the axes: a planar (2, 500) gives 2 channels and 500 frames, and an
    // interleaved (500, 2) gives the same.
    shape.channels = static_cast<int>(array.shape(shape.planar ? 0 : 1));
    shape.frames = array.shape(shape.planar ? 1 : 0);
    return shape;
}

layout_choice layout_of_shape(py::handle object) {
    if (!py::isinstance<py::array>(object)) return layout_choice::unsaid;
    const auto array = py::reinterpret_borrow<py::array>(object);
    if (array.ndim() != 2) return layout_choice::unsaid;
    const auto [as_interleaved, as_planar] = readings(array);
    // Equal flags mean that the shape fits both layouts or neither, and in both cases it says
    // nothing.
    if (as_interleaved == as_planar) return layout_choice::unsaid;
    return as_planar ? layout_choice::planar : layout_choice::interleaved;
}

py::array new_result(const audio_shape &shape) {
    // The channel axis is 2 even for mono input, so a mono (500,) array gets a (500, 2) result, or
    // (2, 500) when planar.
    const py::ssize_t dims[2] = {shape.planar ? 2 : shape.frames, shape.planar ? shape.frames : 2};
    // The size in bytes decides where the memory comes from: results of `kept_from` bytes or more
    // go through `new_kept_result`.
    if (static_cast<std::size_t>(shape.frames) * 2 * sample_size(shape.type) >= kept_from)
        return new_kept_result(dtype_of(shape.type), 2, dims);
    // Straight through numpy's API: py::array's shape is a vector, one more
    // allocation per call. The samples are left as they come, unfilled.
    Py_intptr_t numpy_dims[2] = {dims[0], dims[1]};
    const auto &api = py::detail::npy_api::get();
    // numpy takes over the reference to the descriptor, hence `release()`. Null strides and data
    // make it allocate the memory itself, packed in C order.
    PyObject *array = api.PyArray_NewFromDescr_(api.PyArray_Type_, dtype_of(shape.type).release().ptr(), 2, numpy_dims,
                                                nullptr, nullptr, 0, nullptr);
    if (array == nullptr) throw py::error_already_set();
    // The call returned a new reference, so it is stolen; borrowing it would leak the array.
    return py::reinterpret_steal<py::array>(array);
}

void check_result_array(py::handle out, const audio_shape &shape) {
    // Checked first, so that a fitting array costs no text and no dtype.
    const auto *proxy = py::isinstance<py::array>(out) ? py::detail::array_proxy(out.ptr()) : nullptr;
    // The null test comes first because everything after it reads through the proxy. The dimension
    // count is tested before the two dimensions are read.
    const bool fits = proxy != nullptr && proxy->nd == 2 && proxy->dimensions[0] == (shape.planar ? 2 : shape.frames) &&
                      proxy->dimensions[1] == (shape.planar ? shape.frames : 2);
    sample_type type{};
    if (fits && writeable(out) && known_sample_type(py::reinterpret_borrow<py::array>(out), type) && type == shape.type)
        return;
    // From here on the array is refused, and the rest only finds the reason to report: not an
    // array, then the dtype, then the shape. The order matters, as each later message relies on
    // the earlier causes being ruled out.
    const std::string expected =
        std::string(shape.planar ? "(2, " : "(") + std::to_string(shape.frames) + (shape.planar ? ")" : ", 2)");
    if (proxy == nullptr)
        throw py::type_error("out: expected a numpy array of shape " + expected + ", not " + type_name(out));
    const auto array = py::reinterpret_borrow<py::array>(out);
    if (!array.dtype().equal(dtype_of(shape.type)))
        throw py::type_error("out: expected " + py::str(dtype_of(shape.type).ptr()).cast<std::string>() +
                             " like the input, not " + py::str(array.dtype().ptr()).cast<std::string>());
    if (!fits) throw py::value_error("out: expected shape " + expected + ", not " + shape_text(array));
    // Type, dtype and shape have all passed by now, so the missing write flag is the one cause
    // left.
    throw py::value_error("out: the array is read-only");
}

// The view borrows the array's memory without holding a reference, so the array has to outlive it.
// Frames and channels come from `shape` unchecked; a shape that does not describe this array would
// send later reads or writes outside it.
audio_view view_of(py::handle array, const audio_shape &shape) {
    const auto *proxy = py::detail::array_proxy(array.ptr());
    audio_view view{};
    view.data = proxy->data;
    view.type = shape.type;
    view.frames = shape.frames;
    view.channels = shape.channels;
    if (proxy->nd == 1) {
        view.frame_stride = proxy->strides[0];
        // Mono has only channel 0, so this stride adds nothing to an address.
        view.channel_stride = 0;
    } else {
        // numpy strides are in bytes and follow the axes: a packed planar float32 array of shape
        // (2, 1000) has strides (4000, 4), giving a frame stride of 4 and a channel stride of
        // 4000.
        view.frame_stride = proxy->strides[shape.planar ? 1 : 0];
        view.channel_stride = proxy->strides[shape.planar ? 0 : 1];
    }
    return view;
}

// Compares whole byte ranges, not single samples, so it can say yes for views that interleave
// without sharing a byte, such as the left and right columns of one stereo array. Ranges that
// merely touch do not count, as the high end is exclusive.
bool overlaps(const audio_view &a, const audio_view &b) {
    if (a.frames == 0 || b.frames == 0) return false;
    const auto [a_low, a_high] = extent(a);
    const auto [b_low, b_high] = extent(b);
    return a_low < b_high && b_low < a_high;
}

// The strides have to match too: two views can start at the same byte and still walk through
// memory differently.
bool same_samples(const audio_view &a, const audio_view &b) {
    return a.data == b.data && a.type == b.type && a.frames == b.frames && a.channels == b.channels &&
           a.frame_stride == b.frame_stride && a.channel_stride == b.channel_stride;
}

int16_t *chunk_block() {
    // One block per thread, so threads can convert at the same time without locking. It holds
    // 16384 frames, or 32768 samples, and the next use on the same thread overwrites it.
    thread_local std::vector<int16_t> block(2 * chunk_frames);
    return block.data();
}

bool is_block(const audio_view &view) {
    // Four bytes from frame to frame and two from left to right. A slice taking every second frame
    // has a frame stride of 8 and fails, so it goes through `gather` and `scatter`.
    return view.type == sample_type::int16 && view.channels == 2 && view.frame_stride == 4 && view.channel_stride == 2;
}

// Built for each target as the plug-ins' conversions are: they are most
// of the work beside the render.
QUENVALE_ADAPTER_VECTOR_PATH void gather(const audio_view &input, std::ptrdiff_t first, std::ptrdiff_t count,
                                         int16_t *block) {
    // The type is chosen once per call, which keeps the branch out of the sample loops. `count` is
    // not checked against the block's size; `render_audio` keeps it within `chunk_frames`.
    switch (input.type) {
    case sample_type::int16: gather_as<int16_t>(input, first, count, block); break;
    case sample_type::float32: gather_as<float>(input, first, count, block); break;
    case sample_type::float64: gather_as<double>(input, first, count, block); break;
    }
}

// Writes both channels whatever `output.channels` says, so the view has to lie over a stereo
// array.
QUENVALE_ADAPTER_VECTOR_PATH void scatter(const int16_t *block, const audio_view &output, std::ptrdiff_t first,
                                          std::ptrdiff_t count) {
    switch (output.type) {
    case sample_type::int16: scatter_as<int16_t>(block, output, first, count); break;
    case sample_type::float32: scatter_as<float>(block, output, first, count); break;
    case sample_type::float64: scatter_as<double>(block, output, first, count); break;
    }
}

} // namespace quenvale::python
