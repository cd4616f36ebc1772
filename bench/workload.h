// SPDX-License-Identifier: MIT
// What every timing runs: the block sizes and delays, a record with noisy
// lines, and one pass of a measured subject over its block.
#pragma once

#include "path_choice.h"
#include "quenvale.h"
#include "ratio_table.h"

#include <array>
#include <cstdint>
#include <vector>

// Host block sizes from short to very long; the first two lie either side of
// the block length from which rows take over from long runs.
constexpr int32_t block_frames[] = {64, 1024, 4096, 1 << 20};
static_assert(block_frames[0] < quenvale::core::rows_from_frames &&
              block_frames[1] >= quenvale::core::rows_from_frames);

// The shortest and longest delay, and the slowest delay of each of the
// render's paths, from the constants that choose them.
constexpr int16_t delays[] = {
    1,                                         // the shortest
    quenvale::core::windows_below_delay - 1,   // windows: the most chains
    quenvale::core::short_run_frames,          // short runs
    quenvale::core::row_capacity_step + 1,     // rows: the most spare lanes
    quenvale::core::long_run_frames,           // long runs, short-path step
    2 * quenvale::core::row_capacity_step + 1, // rows of the next capacity
    3 * quenvale::core::row_capacity_step + 1, // and of the one after
    90,                                        // the longest
};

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
