// SPDX-License-Identifier: MIT
// A test host: a guarded record (guarded_record.h) and guarded blocks,
// driven through the loaded library.
#pragma once

#include "guarded.h"
#include "guarded_record.h"
#include "library_under_test.h"
#include "random_material.h"

#include <array>
#include <cstdint>
#include <vector>

struct host_params {
    int16_t delay = 1;
    int16_t threshold_gain = 0;
    int16_t replacement_level = 0;
    int16_t feedback = 0;
    int16_t offset = 50;
};

class test_host : public guarded_record {
public:
    explicit test_host(const host_params &params = {});

    void set(const host_params &params);
    void set(const parameter_values &values);

    // Element `slot + 1` of a line: ring slot `slot` (0..2999).
    int16_t &left_slot(int slot) { return left[static_cast<std::size_t>(slot) + 1]; }
    int16_t &right_slot(int slot) { return right[static_cast<std::size_t>(slot) + 1]; }

    // Renders `block` as stereo 16-bit frames; returns the rewritten samples.
    std::vector<int16_t> render(const std::vector<int16_t> &block);
    // Renders a guarded block of any size with explicit format arguments.
    void render(guarded_buffer<int16_t> &block, int32_t frames, uint8_t channels, uint8_t bits);
};

// Both lines of `host` filled with noise, each with its own random read position.
void fill_lines(test_host &host, std::mt19937 &rng);
