// SPDX-License-Identifier: MIT
// The Quenvale effect: entry points, delay lines and render.

#include "quenvale.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int16_t param_min[PLUGIN_PARAM_COUNT] = {1, 0, 0, 0, 0};
constexpr int16_t param_max[PLUGIN_PARAM_COUNT] = {90, 100, 100, 127, 100};

// Two's-complement truncation to 16 bits; well defined since C++20.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(x); }

// A channel's delay line opened for one block: the ring and both positions.
struct open_line {
    int16_t *ring;
    int32_t read;
    int32_t write;
};

constexpr int32_t advance(int32_t position) { return position == PLUGIN_RING_SIZE - 1 ? 0 : position + 1; }

// Derives the write position from the stored read position. Both are clamped
// into the ring so that broken host values cannot move a write outside it.
open_line open(int16_t *line, int32_t delay) {
    const int32_t read = std::clamp<int32_t>(line[0], 0, PLUGIN_RING_SIZE - 1);
    int32_t write = read + delay;
    if (write > PLUGIN_RING_SIZE - 1) write -= PLUGIN_RING_SIZE;
    return {line + 1, read, write};
}

void close(int16_t *line, const open_line &opened) { line[0] = static_cast<int16_t>(opened.read); }

// A non-zero sample strictly inside its threshold, on the same side of zero,
// takes the replacement level.
constexpr int16_t replace(int16_t sample, int16_t threshold, int16_t replacement) {
    const bool inside = (sample > 0 && sample < threshold) || (sample < 0 && sample > threshold);
    return inside ? replacement : sample;
}

void silence(int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits) {
    // 64-bit so that no block size can overflow the element count.
    const int64_t elements = int64_t{bits} * frames * channels / 16;
    if (elements > 0) std::fill_n(samples, elements, int16_t{0});
}

void process(const plugin_record &record, int16_t *samples, int32_t frames) {
    const int16_t *params = record.params;
    const int32_t delay = std::clamp<int32_t>(params[PLUGIN_PARAM_DELAY], param_min[PLUGIN_PARAM_DELAY],
                                              param_max[PLUGIN_PARAM_DELAY]);
    const int32_t threshold_gain = params[PLUGIN_PARAM_THRESHOLD_GAIN];
    const int32_t feedback = params[PLUGIN_PARAM_FEEDBACK];
    const int16_t replacement = low16(params[PLUGIN_PARAM_REPLACEMENT_LEVEL] * 512);
    const int16_t offset = low16(low16(params[PLUGIN_PARAM_OFFSET] * 300) - 15000);

    open_line left = open(record.left_line, delay);
    open_line right = open(record.right_line, delay);

    for (int32_t i = 0; i < frames; ++i) {
        const int16_t a = samples[2 * i];
        const int16_t b = samples[2 * i + 1];
        const int16_t delayed_a = left.ring[left.read];
        const int16_t delayed_b = right.ring[right.read];
        left.read = advance(left.read);
        right.read = advance(right.read);

        const int16_t ma = replace(a, low16(threshold_gain * delayed_a), replacement);
        const int16_t mb = replace(b, low16(threshold_gain * delayed_b), replacement);

        left.ring[left.write] = low16(a + ((feedback * ma) >> 7));
        right.ring[right.write] = low16(b + ((feedback * mb) >> 7));
        left.write = advance(left.write);
        right.write = advance(right.write);

        samples[2 * i] = low16(ma + offset);
        samples[2 * i + 1] = low16(mb + offset);
    }

    close(record.left_line, left);
    close(record.right_line, right);
}

} // namespace

extern "C" {

QUENVALE_API int32_t QUENVALE_CALL plugin_init(void * /*first*/, void * /*second*/) { return 0; }

QUENVALE_API void QUENVALE_CALL plugin_minmax(int16_t *mins, int16_t *maxs) {
    std::copy_n(param_min, PLUGIN_PARAM_COUNT, mins);
    std::copy_n(param_max, PLUGIN_PARAM_COUNT, maxs);
}

QUENVALE_API int32_t QUENVALE_CALL plugin_cleanup(void * /*first*/, plugin_record *record) {
    std::fill_n(record->left_line, PLUGIN_LINE_LENGTH, int16_t{0});
    std::fill_n(record->right_line, PLUGIN_LINE_LENGTH, int16_t{0});
    return 0;
}

QUENVALE_API void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames,
                                              int32_t /*aux*/, uint8_t channels, uint8_t bits) {
    const bool stereo16 = bits == 16 && channels == 2;
    if (record->force != 0 || (stereo16 && record->mute == 0))
        process(*record, samples, frames);
    else
        silence(samples, frames, channels, bits);
}

} // extern "C"
