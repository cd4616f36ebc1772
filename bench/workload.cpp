// SPDX-License-Identifier: MIT
#include "workload.h"

#include "in_place_pass.h"
#include "random_material.h"
#include "reference_model.h"

#include <random>

// Builds a block, two delay lines and a record for one measurement, then runs the chosen subject
// over that block on each call. The fixed seed gives equal block sizes equal noise, so subjects
// start from the same samples. The record points into this object's own members, so a workload has
// to stay where it was built.
workload::workload(const measurement &m)
    : what(m), block(2 * static_cast<std::size_t>(m.frames)), left(PLUGIN_LINE_LENGTH),
      right(PLUGIN_LINE_LENGTH), params{static_cast<int16_t>(m.delay == 0 ? 1 : m.delay), 3, 20, 64, 53} {
    std::mt19937 rng(12345);
    for (auto *buffer : {&block, &left, &right}) *buffer = noise(rng, buffer->size());
    // The first slot of each line holds its position, so it is set after the noise has filled the
    // line.
    left[0] = 17;
    right[0] = 2950;
    record.params = params.data();
    record.left_line = left.data();
    record.right_line = right.data();
}

void workload::run() {
    switch (what.what) {
    case subject::render: plugin_render(&record, block.data(), what.frames, 0, 2, 16); break;
    case subject::frame_by_frame: reference::render(record, block.data(), what.frames, 2, 16); break;
    // Takes the block's full size, two samples per frame, so the pass touches both channels as a
    // render does.
    case subject::in_place_pass: add_in_place(block.data(), block.size(), 900); break;
    }
}
