// SPDX-License-Identifier: MIT
// One run of the command: a file through the effect into another file, and
// optionally its picture, with nothing replaced unless all of it succeeded.
#pragma once

#include "effect_library.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quenvale {

struct EffectJob {
    std::string input;
    std::string output;
    std::string plot;   // empty: no picture
    int block_frames;
    parameter_values parameters;
    // Set: called with the frames done so far instead of drawing a progress line.
    std::function<void(int64_t frames_done, int sample_rate)> report_progress = {};
};

void apply_effect(const EffectLibrary &library, const EffectJob &job);

} // namespace quenvale
