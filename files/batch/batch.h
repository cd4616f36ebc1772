// SPDX-License-Identifier: MIT
// Many inputs into one folder, on several workers at once. Each file is one
// run of apply_effect, with all its guarantees; a file that fails is reported
// and the others go on.
#pragma once

#include "effect_library.h"
#include "interruption.h"

#include <string>
#include <vector>

namespace quenvale {

struct batch_job {
    std::vector<std::string> inputs;
    std::string output_dir;
    std::string type; // the outputs' extension; empty: from each input
    int jobs;         // 0: one per processor
    int block_frames;
    parameter_values parameters;
    // Asked between blocks and between files.
    const interruption &stop;
};

// The output file for each input: `output_dir`, the input's base name, and
// `type`, else the input's extension where the output can take that format,
// else ".wav". Throws usage_error when two inputs would write the same output.
std::vector<std::string> batch_outputs(const std::vector<std::string> &inputs, const std::string &output_dir,
                                       const std::string &type);

// Returns 0 when every file was processed, 1 when any failed (each reported
// on stderr). Throws usage_error before anything is written when the job is
// wrong, and interrupted, saying how many outputs were finished, once a stop
// was requested and those outputs are in place.
int run_batch(const effect_library &library, const batch_job &job);

} // namespace quenvale
