// SPDX-License-Identifier: MIT
#include "random_material.h"

// Advances the caller's generator, so the order of calls decides what a seed yields.
std::vector<int16_t> noise(std::mt19937 &rng, std::size_t n) {
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<int16_t> block(n);
    for (auto &s : block) s = static_cast<int16_t>(sample(rng));
    return block;
}

void fill_lines(test_host &host, std::mt19937 &rng) {
    host.left.assign(noise(rng, PLUGIN_LINE_LENGTH));
    host.right.assign(noise(rng, PLUGIN_LINE_LENGTH));
    std::uniform_int_distribution<int> position(0, PLUGIN_RING_SIZE - 1);
    // Element 0 holds the read position, so it is set after the noise fill, within 0 to 2999.
    host.left[0] = static_cast<int16_t>(position(rng));
    host.right[0] = static_cast<int16_t>(position(rng));
}
