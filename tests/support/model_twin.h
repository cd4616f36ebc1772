// SPDX-License-Identifier: MIT
// The one comparison of a render under test with the reference model: the
// model starts from the same lines, is given the same parameters and blocks,
// and renders them on copies of its own; then the block and both lines (ring
// and read position) that the render under test left must equal the model's.
#pragma once

#include "random_material.h"

#include <cstdint>
#include <string>

// The first element where `actual` differs from `model`, or their sizes, as
// "WHAT element N: library A, model B"; empty when they are equal.
std::string difference(const char *what, const sample_block &actual, const sample_block &model);

class model_twin {
public:
    // The lines the render under test starts from.
    model_twin(sample_block left, sample_block right);

    // Parameters for the following blocks, as the host writes them.
    void set(const parameter_values &params) { params_ = params; }
    // Read positions written straight into the model's lines, valid or not.
    void set_positions(int16_t left, int16_t right);

    // Renders `in` (stereo, 16 bits) through the model, and describes the
    // first difference from what the render under test gave for it: `out`,
    // and its lines afterwards. Empty when everything agrees.
    std::string compare(const sample_block &in, const sample_block &out, const sample_block &left,
                        const sample_block &right);

private:
    parameter_values params_{};
    sample_block left_, right_;
};
