// SPDX-License-Identifier: MIT
// What every timing runs: the block sizes and delays, a record with noisy
// lines, and one pass of a measured subject over its block.
#pragma once

#include "ratio_table.h"
#include "quenvale.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int32_t block_frames[] = {64, 1024, 4096, 1 << 20};
// 1, 8, 16 and 90, and the slowest delay of each of the render's other
// paths: 7 (windows resolved in three passes), 9, 17 and 25 (rows with the
// most lanes to spare).
constexpr int16_t delays[] = {1, 7, 8, 9, 16, 17, 25, 90};

// A block of full-scale white noise and a record with noisy lines at
// different positions and typical parameters. Every pass renders the block
// left by the one before, as a host rendering a stream does.
struct workload {
    explicit workload(const measurement &m);
    // One render (or in-place pass) of the whole block.
    void run();

    measurement what;
    std::vector<int16_t> block, left, right;
    std::array<int16_t, PLUGIN_PARAM_COUNT> params;
    plugin_record record{};
};
