// SPDX-License-Identifier: MIT
// What every timing runs: the block sizes and delays, a record with noisy
// lines, and one pass of a measured subject over its block.
#pragma once

#include "path_choice.h"
#include "quenvale.h"
#include "ratio_table.h"
#include "record_with_lines.h"

#include <array>
#include <cstdint>
#include <vector>

// Block sizes of the per-size rows: single frames, host blocks on and either
// side of the chunk and run lengths (often not a multiple of 16), and long
// blocks, on both sides of the length from which rows take over from runs.
constexpr int32_t block_frames[] = {1, 16, 32, 63, 64, 65, 100, 128, 4096, 1 << 20};
static_assert(block_frames[7] < quenvale::core::rows_from_frames &&
              block_frames[8] >= quenvale::core::rows_from_frames);

// The delays of the per-size rows: the shortest, the first of rows (the most
// spare lanes), a run length and the delay after it, the last of the chunks
// whose decisions chain within a chunk and the first whose do not, and the
// longest.
constexpr int16_t delays[] = {
    1,
    quenvale::core::row_capacity_step + 1,
    quenvale::core::wide_run_frames,
    quenvale::core::wide_run_frames + 1,
    2 * quenvale::core::wide_run_frames - 1,
    2 * quenvale::core::wide_run_frames,
    90,
};

// The block size at which every delay gets a row.
constexpr int32_t every_delay_frames = 4096;

// A block of full-scale white noise and a record with noisy lines at
// different positions and typical parameters. Every pass renders the block
// left by the one before, as a host rendering a stream does.
struct workload {
    explicit workload(const measurement &m);
    // The block and both lines as noise, then wired into the record.
    struct noise_start {
        std::vector<int16_t> block, left, right;
    };
    workload(const measurement &m, noise_start start);
    // One render (or in-place pass) of the whole block.
    void run();

    measurement what;
    std::vector<int16_t> block;
    quenvale::record_with_lines lines;
};
