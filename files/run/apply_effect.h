// SPDX-License-Identifier: MIT
// One run: an input through the effect into OUTPUT, and optionally its
// picture, with no file replaced unless all of it succeeded.
#pragma once

#include "effect_library.h"
#include "interruption.h"
#include "output/output_destination.h"
#include "run/run_picture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenvale {

class input_audio;

// Frames handed to the effect per call unless the caller asks otherwise;
// the output is the same whatever the block.
inline constexpr int default_block_frames = 1024;

struct effect_job {
    std::string input;
    std::string output;
    std::string plot = {};          // empty: no picture
    std::optional<int> format = {}; // libsndfile format; else from OUTPUT's name
    int block_frames = default_block_frames;
    parameter_values parameters;
    // Asked between blocks; a run that is to stop unwinds and writes nothing.
    const interruption &stop;
    // Draws the picture that `plot` names; needed with it.
    picture_maker draw_picture = {};
    // Set: called with the frames done so far instead of drawing a progress line.
    std::function<void(int64_t frames_done, int sample_rate)> report_progress = {};
};

// Opens what `job` names, runs it and commits OUTPUT and the picture together.
void apply_effect(const effect_library &library, const effect_job &job);

// Runs `input` into `output` and `plot` (when not null) without committing
// either; the caller commits them, together with any files of its own.
void render_job(const effect_library &library, const effect_job &job, input_audio &input, output_destination &output,
                output_destination *plot);

} // namespace quenvale
