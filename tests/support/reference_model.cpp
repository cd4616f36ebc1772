// SPDX-License-Identifier: MIT
// Written from the behaviour, not from the library: no vector paths, no
// shared helpers, each step as it is described, one frame after the other.
#include "reference_model.h"

#include <cstddef>

namespace reference {
namespace {

constexpr int32_t ring_slots = 3000;

// Low 16 bits read as two's complement.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(x); }

constexpr int32_t bounded(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// One slot on; past the last slot the ring starts again at slot 0.
constexpr int32_t next_slot(int32_t position) { return position == ring_slots - 1 ? 0 : position + 1; }

// A non-zero sample strictly inside its threshold, on the same side of zero.
constexpr bool replaced(int16_t sample, int16_t threshold) {
    return (sample > 0 && sample < threshold) || (sample < 0 && sample > threshold);
}

struct line {
    int16_t *ring;
    int32_t read;
    int32_t write;
};

line open_line(int16_t *buffer, int32_t delay) {
    const int32_t read = bounded(buffer[0], 0, ring_slots - 1);
    int32_t write = read + delay;
    if (write > ring_slots - 1) write -= ring_slots;
    return {buffer + 1, read, write};
}

void silence(int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits) {
    const int64_t n = int64_t{bits} * frames * channels / 16;
    for (int64_t i = 0; i < n; ++i) samples[i] = 0;
}

} // namespace

void render(const plugin_record &record, int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits) {
    if (!(record.force != 0 || (bits == 16 && channels == 2 && record.mute == 0))) {
        silence(samples, frames, channels, bits);
        return;
    }

    const int16_t *params = record.params;
    const int32_t delay = bounded(params[PLUGIN_PARAM_DELAY], 1, 90);
    const int32_t gain = params[PLUGIN_PARAM_THRESHOLD_GAIN];
    const int32_t feedback = params[PLUGIN_PARAM_FEEDBACK];
    const int16_t level = low16(params[PLUGIN_PARAM_REPLACEMENT_LEVEL] * 512);
    const int16_t shift = low16(low16(params[PLUGIN_PARAM_OFFSET] * 300) - 15000);

    line left = open_line(record.left_line, delay);
    line right = open_line(record.right_line, delay);

    for (std::ptrdiff_t i = 0; i < frames; ++i) {
        const int16_t a = samples[2 * i];
        const int16_t b = samples[2 * i + 1];
        // Both delayed samples before either line is written.
        const int16_t delayed_a = left.ring[left.read];
        const int16_t delayed_b = right.ring[right.read];
        left.read = next_slot(left.read);
        right.read = next_slot(right.read);

        const int16_t ma = replaced(a, low16(gain * delayed_a)) ? level : a;
        const int16_t mb = replaced(b, low16(gain * delayed_b)) ? level : b;

        // The product at full width; >> is arithmetic, so it rounds toward minus infinity.
        left.ring[left.write] = low16(a + ((feedback * ma) >> 7));
        right.ring[right.write] = low16(b + ((feedback * mb) >> 7));
        left.write = next_slot(left.write);
        right.write = next_slot(right.write);

        samples[2 * i] = low16(ma + shift);
        samples[2 * i + 1] = low16(mb + shift);
    }

    record.left_line[0] = static_cast<int16_t>(left.read);
    record.right_line[0] = static_cast<int16_t>(right.read);
}

} // namespace reference
