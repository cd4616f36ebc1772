// SPDX-License-Identifier: MIT
#include "test_host.h"

#include <gtest/gtest.h>

// Runs the library's render on a record whose parameters and delay lines sit in guarded buffers.
// Both set overloads end in the params buffer the record points to, so new values apply from the
// next render. The lines carry over between renders, so successive blocks continue one stream.
test_host::test_host(const host_params &params) { set(params); }

void test_host::set(const host_params &p) {
    parameter_values values{};
    values[PLUGIN_PARAM_DELAY] = p.delay;
    values[PLUGIN_PARAM_THRESHOLD_GAIN] = p.threshold_gain;
    values[PLUGIN_PARAM_REPLACEMENT_LEVEL] = p.replacement_level;
    values[PLUGIN_PARAM_FEEDBACK] = p.feedback;
    values[PLUGIN_PARAM_OFFSET] = p.offset;
    set(values);
}

void test_host::set(const parameter_values &values) {
    params.assign(std::vector<int16_t>(values.begin(), values.end()));
}

std::vector<int16_t> test_host::render(const std::vector<int16_t> &block) {
    guarded_buffer<int16_t> guarded(block.size());
    guarded.assign(block);
    // Samples are interleaved stereo, so a block of 4 gives 2 frames.
    render(guarded, static_cast<int32_t>(block.size() / 2), 2, 16);
    return guarded.contents();
}

void test_host::render(guarded_buffer<int16_t> &block, int32_t frames, uint8_t channels, uint8_t bits) {
    library_under_test().render(&record[0], block.data(), frames, 0x7EADBEEF, channels, bits);
    EXPECT_TRUE(block.intact()) << "render wrote outside the block";
}

void fill_lines(test_host &host, std::mt19937 &rng) {
    host.left.assign(noise(rng, PLUGIN_LINE_LENGTH));
    host.right.assign(noise(rng, PLUGIN_LINE_LENGTH));
    // Element 0 holds the read position, so it is drawn after the noise that would overwrite it,
    // and inside the ring.
    std::uniform_int_distribution<int> position(0, PLUGIN_RING_SIZE - 1);
    host.left[0] = static_cast<int16_t>(position(rng));
    host.right[0] = static_cast<int16_t>(position(rng));
}
