// SPDX-License-Identifier: MIT
#include "random_material.h"

#include <algorithm>

// Draws audio, delay lines and parameters from the caller's generator, the larger pieces built
// from the smaller ones. Each draw advances that one generator, so adding, removing or reordering
// a draw changes everything generated after it for the same seed.
int16_t uniform(std::mt19937 &rng, int lo, int hi) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
}

sample_block noise(std::mt19937 &rng, std::size_t n) {
    std::uniform_int_distribution<int> sample(-32768, 32767);
    sample_block block(n);
    for (auto &s : block) s = static_cast<int16_t>(sample(rng));
    return block;
}

sample_block material(std::mt19937 &rng, std::size_t n) {
    sample_block block = noise(rng, n);
    switch (uniform(rng, 0, 4)) {
    case 0: break;
    case 1: {
        const int16_t amplitude = uniform(rng, 1, 4000);
        // The remainder keeps the sample's sign: amplitude 4000 gives -3999..3999, and amplitude 1
        // gives only zeros.
        for (auto &s : block) s = static_cast<int16_t>(s % amplitude);
        break;
    }
    // A sample survives one time in four on average.
    case 2:
        for (auto &s : block)
            if (uniform(rng, 0, 3) != 0) s = 0;
        break;
    // The value is drawn once, so the whole block is constant.
    case 3: std::fill(block.begin(), block.end(), uniform(rng, -32768, 32767)); break;
    default: {
        constexpr std::array<int16_t, 5> edges{-32768, -1, 0, 1, 32767};
        for (auto &s : block) s = edges[static_cast<std::size_t>(uniform(rng, 0, 4))];
        break;
    }
    }
    return block;
}

int16_t random_position(std::mt19937 &rng) {
    // With 3000 slots, the second branch gives 2900..2999, where a block soon wraps around the
    // ring.
    return uniform(rng, 0, 1) ? uniform(rng, 0, PLUGIN_RING_SIZE - 1)
                              : uniform(rng, PLUGIN_RING_SIZE - 100, PLUGIN_RING_SIZE - 1);
}

sample_block random_line(std::mt19937 &rng) {
    sample_block line = material(rng, PLUGIN_LINE_LENGTH);
    // Replaces the sample that material() put in element 0, which holds the read position and not
    // audio.
    line[0] = random_position(rng);
    return line;
}

parameter_values random_params(std::mt19937 &rng, const parameter_ranges &ranges, int16_t delay) {
    const auto in_range = [&](std::size_t index) { return uniform(rng, ranges.minimum[index], ranges.maximum[index]); };
    // With a minimum of 0, the first branch gives 0..4.
    const int16_t gain = uniform(rng, 0, 1) ? uniform(rng, ranges.minimum[PLUGIN_PARAM_THRESHOLD_GAIN],
                                                      ranges.minimum[PLUGIN_PARAM_THRESHOLD_GAIN] + 4)
                                            : in_range(PLUGIN_PARAM_THRESHOLD_GAIN);
    parameter_values p{};
    p[PLUGIN_PARAM_DELAY] = delay;
    p[PLUGIN_PARAM_THRESHOLD_GAIN] = gain;
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    p[PLUGIN_PARAM_REPLACEMENT_LEVEL] = in_range(PLUGIN_PARAM_REPLACEMENT_LEVEL);
    p[PLUGIN_PARAM_FEEDBACK] = in_range(PLUGIN_PARAM_FEEDBACK);
    p[PLUGIN_PARAM_OFFSET] = in_range(PLUGIN_PARAM_OFFSET);
    return p;
}

parameter_values random_params(std::mt19937 &rng, const parameter_ranges &ranges) {
    // The delay is drawn before the gain, since arguments are evaluated before the called body
    // runs.
    return random_params(rng, ranges,
                         uniform(rng, ranges.minimum[PLUGIN_PARAM_DELAY], ranges.maximum[PLUGIN_PARAM_DELAY]));
}
