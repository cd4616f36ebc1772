// SPDX-License-Identifier: MIT
// A test host: one record with its parameters, both delay lines and a block,
// every buffer guarded, driven through the loaded library.
#pragma once

#include "guarded.h"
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

class test_host {
public:
    explicit test_host(const host_params &params = {});

    void set(const host_params &params);
    void set(const parameter_values &values);
    void set_flags(uint8_t mute, uint8_t force);

    // Element `slot + 1` of a line: ring slot `slot` (0..2999).
    int16_t &left_slot(int slot) { return left[static_cast<std::size_t>(slot) + 1]; }
    int16_t &right_slot(int slot) { return right[static_cast<std::size_t>(slot) + 1]; }

    // Renders `block` as stereo 16-bit frames; returns the rewritten samples.
    std::vector<int16_t> render(const std::vector<int16_t> &block);
    // Renders a guarded block of any size with explicit format arguments.
    void render(guarded_buffer<int16_t> &block, int32_t frames, uint8_t channels, uint8_t bits);

    // True when no guard zone was touched and the record itself is unchanged.
    bool intact() const;

    guarded_buffer<int16_t> params{PLUGIN_PARAM_COUNT};
    guarded_buffer<int16_t> left{PLUGIN_LINE_LENGTH};
    guarded_buffer<int16_t> right{PLUGIN_LINE_LENGTH};
    guarded_buffer<plugin_record> record{1};

private:
    plugin_record expected_record_{};
};

// Both lines of `host` filled with noise, each with its own random read position.
void fill_lines(test_host &host, std::mt19937 &rng);
