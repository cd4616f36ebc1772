// SPDX-License-Identifier: MIT
#include "workload.h"

#include "in_place_pass.h"
#include "random_material.h"
#include "reference_model.h"

#include <random>
#include <utility>

namespace {

// Prepares repeatable noise for one timing and runs the chosen subject over it. The noise is made
// first and its vectors are then moved into the block and the record, so the constructors need no
// second copy. Each run() rewrites the block in place.
workload::noise_start noisy(int32_t frames) {
    workload::noise_start s{std::vector<int16_t>(2 * static_cast<std::size_t>(frames)),
                            std::vector<int16_t>(PLUGIN_LINE_LENGTH), std::vector<int16_t>(PLUGIN_LINE_LENGTH)};
    // The fixed seed and the fixed order of the three fills give every workload of the same size
    // identical input.
    std::mt19937 rng(12345);
    for (auto *buffer : {&s.block, &s.left, &s.right}) *buffer = noise(rng, buffer->size());
    s.left[0] = 17;
    s.right[0] = 2950;
    return s;
}

} // namespace

workload::workload(const measurement &m) : workload(m, noisy(m.frames)) {}

// A delay of 0 goes into the record as 1; other delays pass unchanged.
workload::workload(const measurement &m, noise_start start)
    : what(m), block(std::move(start.block)), lines({static_cast<int16_t>(m.delay == 0 ? 1 : m.delay), 3, 20, 64, 53},
                                                    std::move(start.left), std::move(start.right)) {}

void workload::run() {
    switch (what.what) {
    case subject::render: plugin_render(lines.record(), block.data(), what.frames, 0, 2, 16); break;
    case subject::frame_by_frame: reference::render(*lines.record(), block.data(), what.frames, 2, 16); break;
    case subject::in_place_pass: add_in_place(block.data(), block.size(), 900); break;
    }
}
