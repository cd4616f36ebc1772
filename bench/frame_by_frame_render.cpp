// SPDX-License-Identifier: MIT
#include "frame_by_frame_render.h"

#include <algorithm>

namespace {

// Each sample is compared with a threshold made from its own channel's delayed value, and is
// replaced when it lies strictly between zero and that threshold. The result, before the offset is
// added, goes into the delay line together with the dry input. Sums and products wrap to 16 bits
// through low16 instead of saturating.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(x); }

struct open_line {
    int16_t *ring;
    int32_t read;
    int32_t write;
};

constexpr int32_t advance(int32_t position) { return position == PLUGIN_RING_SIZE - 1 ? 0 : position + 1; }

// Only the read position persists between calls, in line[0]. The write position is set `delay`
// slots ahead of it, so a value written now is read `delay` frames later.
open_line open(int16_t *line, int32_t delay) {
    const int32_t read = std::clamp<int32_t>(line[0], 0, PLUGIN_RING_SIZE - 1);
    int32_t write = read + delay;
    if (write > PLUGIN_RING_SIZE - 1) write -= PLUGIN_RING_SIZE;
    return {line + 1, read, write};
}

// Threshold 100 replaces samples 1 to 99, and threshold -100 replaces -99 to -1; zero and samples
// of the opposite sign pass unchanged.
constexpr int16_t replace(int16_t sample, int16_t threshold, int16_t replacement) {
    const bool inside = (sample > 0 && sample < threshold) || (sample < 0 && sample > threshold);
    return inside ? replacement : sample;
}

} // namespace

void frame_by_frame_render(const plugin_record &record, int16_t *samples, int32_t frames) {
    const int16_t *params = record.params;
    const int32_t delay = std::clamp<int32_t>(params[PLUGIN_PARAM_DELAY], 1, 90);
    const int32_t threshold_gain = params[PLUGIN_PARAM_THRESHOLD_GAIN];
    const int32_t feedback = params[PLUGIN_PARAM_FEEDBACK];
    // A level of 100 gives 51200, which wraps to -14336.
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

        // Feedback counts in 128ths: 64 with a sample of 1000 adds 500.
        left.ring[left.write] = low16(a + ((feedback * ma) >> 7));
        right.ring[right.write] = low16(b + ((feedback * mb) >> 7));
        left.write = advance(left.write);
        right.write = advance(right.write);

        samples[2 * i] = low16(ma + offset);
        samples[2 * i + 1] = low16(mb + offset);
    }

    record.left_line[0] = static_cast<int16_t>(left.read);
    record.right_line[0] = static_cast<int16_t>(right.read);
}

void add_in_place(int16_t *samples, std::size_t count, int16_t value) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = low16(samples[i] + value);
}
