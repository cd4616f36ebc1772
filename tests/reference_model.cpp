// SPDX-License-Identifier: MIT
#include "reference_model.h"

namespace reference {
namespace {

// Low 16 bits read as two's complement, spelled out with masks.
int32_t wrap16(int64_t x) { return static_cast<int32_t>(((x & 0xFFFF) ^ 0x8000) - 0x8000); }

// Division by 128 rounding toward minus infinity.
int64_t floor_div128(int64_t x) { return x >= 0 ? x / 128 : -((-x + 127) / 128); }

int32_t bounded(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Both comparisons are strict: a sample equal to the threshold passes, and so does zero or a
// threshold of the opposite sign.
bool replaced(int32_t sample, int32_t threshold) {
    if (sample > 0) return sample < threshold;
    if (sample < 0) return sample > threshold;
    return false;
}

} // namespace

void render(const plugin_record &record, int16_t *samples, int32_t frames, uint8_t channels, uint8_t bits) {
    // A nonzero force overrides the format and mute checks alike.
    const bool process = record.force != 0 || (bits == 16 && channels == 2 && record.mute == 0);
    if (!process) {
        // Counts 16-bit units: 10 stereo frames of 24 bits clear 30. The delay lines and their
        // positions stay untouched on this path.
        const int64_t n = static_cast<int64_t>(bits) * frames * channels / 16;
        for (int64_t i = 0; i < n; ++i) samples[i] = 0;
        return;
    }

    const int32_t delay = bounded(record.params[PLUGIN_PARAM_DELAY], 1, 90);
    const int32_t gain = record.params[PLUGIN_PARAM_THRESHOLD_GAIN];
    // 63 gives 32256, while 64 gives 32768, which wraps to -32768.
    const int32_t level = wrap16(int64_t{record.params[PLUGIN_PARAM_REPLACEMENT_LEVEL]} * 512);
    const int32_t feedback = record.params[PLUGIN_PARAM_FEEDBACK];
    // An offset of 50 gives 0, and 100 gives 15000.
    const int32_t shift = wrap16(wrap16(int64_t{record.params[PLUGIN_PARAM_OFFSET]} * 300) - 15000);

    int16_t *lines[2] = {record.left_line, record.right_line};
    int32_t read[2];
    // Clamping the stored position keeps the ring index valid whatever element 0 held.
    for (int c = 0; c < 2; ++c) read[c] = bounded(lines[c][0], 0, 2999);

    for (int32_t i = 0; i < frames; ++i) {
        int32_t delayed[2];
        for (int c = 0; c < 2; ++c) delayed[c] = lines[c][1 + (int64_t{read[c]} + i) % 3000];
        for (int c = 0; c < 2; ++c) {
            const int32_t in = samples[2 * i + c];
            const int32_t threshold = wrap16(int64_t{gain} * delayed[c]);
            const int32_t processed = replaced(in, threshold) ? level : in;
            // The write slot leads the read slot by the delay: from position 2999 with delay 1,
            // frame 0 writes slot 0, which frame 1 reads.
            const int64_t write_slot = (int64_t{read[c]} + delay + i) % 3000;
            // The line takes the input plus feedback, without the shift: input 100 replaced by
            // 5120 at feedback 64 stores 100 + 2560 = 2660.
            lines[c][1 + write_slot] = static_cast<int16_t>(wrap16(in + floor_div128(int64_t{feedback} * processed)));
            samples[2 * i + c] = static_cast<int16_t>(wrap16(int64_t{processed} + shift));
        }
    }

    for (int c = 0; c < 2; ++c) {
        // Stored only after the loop, which counts from the starting position; with no frames the
        // clamped position is kept.
        const int64_t advanced = frames > 0 ? (int64_t{read[c]} + frames) % 3000 : read[c];
        lines[c][0] = static_cast<int16_t>(advanced);
    }
}

} // namespace reference
