// SPDX-License-Identifier: MIT
// numpy arrays as the core's blocks: which shapes and dtypes are audio, and
// the moves between an array of any strides and interleaved 16-bit stereo.
// Floats convert exactly as hosts/sample_conversion.h converts.
#pragma once

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quenvale::python {

enum class sample_type { int16, float32, float64 };

// One array's samples: frame f, channel c lies at data + f * frame_stride +
// c * channel_stride (bytes). Mono has one channel, read into both.
struct audio_view {
    char *data;
    sample_type type;
    std::ptrdiff_t frames;
    int channels;
    std::ptrdiff_t frame_stride;
    std::ptrdiff_t channel_stride;
};

// How an input array reads as audio, and the shape of its stereo result.
struct audio_shape {
    sample_type type;
    bool planar; // (channels, frames) rather than (frames, channels)
    int channels;
    std::ptrdiff_t frames;
};

// The samples' type of `array`; TypeError for any other dtype. `what` names
// the array in messages ("audio", "clip 3").
sample_type sample_type_of(const pybind11::array &array, const std::string &what);

// What the caller's layout= says: nothing, "interleaved" or "planar".
enum class layout_choice { unsaid, interleaved, planar };

// `layout` (None or one of the two names) as a choice; TypeError or
// ValueError for anything else.
layout_choice layout_from(pybind11::handle layout);
// The choice as layout= spells it: None or the name.
pybind11::object layout_name(layout_choice layout);

// The reading of `object`'s dtype and shape. A 2-D shape reads as `layout`
// (ValueError when it cannot); else as its axes say; else, for the shapes
// that fit both layouts ((1, 1), (1, 2), (2, 1), (2, 2)), as `usual`, the
// layout the caller's stream has. An ambiguous shape with both unsaid is a
// ValueError ending in `advice`. Mono (frames,) gives a result in `layout`,
// interleaved when unsaid. A shape that is no audio is a ValueError,
// another dtype or no array a TypeError.
audio_shape read_shape(pybind11::handle object, layout_choice layout, layout_choice usual, const char *advice,
                       const std::string &what);

// The layout a 2-D array's shape alone says; unsaid when it fits both
// layouts or neither, or is no 2-D array.
layout_choice layout_of_shape(pybind11::handle object);

// The array of the result: `type`, stereo, in `shape`'s layout.
pybind11::array new_result(const audio_shape &shape);

// Checks that `out` can take the result of `shape` (same dtype, the stereo
// shape, writable): TypeError or ValueError saying what was expected.
void check_result_array(pybind11::handle out, const audio_shape &shape);

// Whether the numpy array `array` may be written.
inline bool writeable(pybind11::handle array) {
    constexpr int writeable_flag = 0x0400; // NPY_ARRAY_WRITEABLE
    return (pybind11::detail::array_proxy(array.ptr())->flags & writeable_flag) != 0;
}

// `array` (a numpy array), read as `shape` says.
audio_view view_of(pybind11::handle array, const audio_shape &shape);

// Whether two views share any byte, and whether they are the same samples.
bool overlaps(const audio_view &a, const audio_view &b);
bool same_samples(const audio_view &a, const audio_view &b);

// Runs `input` through `render` (a function of an interleaved 16-bit stereo
// block and its frames) into `output`, which has input's frames and is
// stereo. `output` may be the input itself, but must not overlap it
// otherwise. Needs no GIL; allocates nothing.
template <typename Render>
void render_audio(const audio_view &input, const audio_view &output, Render &&render);

// ---- implementation ------------------------------------------------------------

// Frames a chunk holds between conversions: long enough that the core's
// work per call dominates, short enough to stay in the cache.
inline constexpr std::ptrdiff_t chunk_frames = 16384;

// This thread's chunk, made on its first use.
int16_t *chunk_block();

// Frames [first, first + count) of `input` as 16-bit stereo into `block`.
void gather(const audio_view &input, std::ptrdiff_t first, std::ptrdiff_t count, int16_t *block);
// `block` back into frames [first, first + count) of `output`.
void scatter(const int16_t *block, const audio_view &output, std::ptrdiff_t first, std::ptrdiff_t count);
// Whether `view` is 16-bit interleaved stereo without gaps: the block itself.
bool is_block(const audio_view &view);

template <typename Render>
void render_audio(const audio_view &input, const audio_view &output, Render &&render) {
    if (is_block(input) && is_block(output)) {
        // Rendered in place in the result: in one call when it is the input,
        // else chunk by chunk, each rendered while its copy is in the cache.
        auto *samples = reinterpret_cast<int16_t *>(output.data);
        const auto *from = reinterpret_cast<const int16_t *>(input.data);
        if (from == samples) {
            render(samples, input.frames);
            return;
        }
        for (std::ptrdiff_t first = 0; first < input.frames; first += chunk_frames) {
            const std::ptrdiff_t count = std::min(chunk_frames, input.frames - first);
            std::copy_n(from + 2 * first, 2 * count, samples + 2 * first);
            render(samples + 2 * first, count);
        }
        return;
    }
    int16_t *block = chunk_block();
    for (std::ptrdiff_t first = 0; first < input.frames; first += chunk_frames) {
        const std::ptrdiff_t count = std::min(chunk_frames, input.frames - first);
        gather(input, first, count, block);
        render(block, count);
        scatter(block, output, first, count);
    }
}

} // namespace quenvale::python
