// SPDX-License-Identifier: MIT
#include "workload.h"

#include "in_place_pass.h"
#include "random_material.h"
#include "reference_model.h"

#include <algorithm>
#include <random>

workload::workload(const measurement &m)
    : what(m), block(2 * static_cast<std::size_t>(m.frames)),
      lines({static_cast<int16_t>(m.delay == 0 ? 1 : m.delay), 3, 20, 64, 53}) {
    std::mt19937 rng(12345);
    block = noise(rng, block.size());
    for (auto *line : {&lines.left_line(), &lines.right_line()}) {
        const std::vector<int16_t> samples = noise(rng, line->size());
        std::copy(samples.begin(), samples.end(), line->begin());
    }
    lines.left_line()[0] = 17;
    lines.right_line()[0] = 2950;
}

void workload::run() {
    switch (what.what) {
    case subject::render: plugin_render(lines.record(), block.data(), what.frames, 0, 2, 16); break;
    case subject::frame_by_frame: reference::render(*lines.record(), block.data(), what.frames, 2, 16); break;
    case subject::in_place_pass: add_in_place(block.data(), block.size(), 900); break;
    }
}
