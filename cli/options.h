// SPDX-License-Identifier: MIT
// The command line, parsed with CLI11.
#pragma once

#include "effect_library.h"
#include "run/apply_effect.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quenvale {

// The most files a batch works on at once.
constexpr int max_jobs = 1024;

struct command_options {
    std::string input;
    std::string output;
    // With --output-dir: every INPUT, in the order given.
    std::vector<std::string> inputs;
    std::optional<std::string> output_dir;
    int jobs = 0; // 0: one per processor
    std::string jobs_text;
    std::string preset; // empty: start from the defaults
    bool list_presets = false;
    std::string plugin; // empty: the library bundled with the executable
    int block_frames = default_block_frames;
    std::string plot;                 // empty: no picture
    std::optional<int> output_format; // --type, as a libsndfile format
    std::string output_type;          // --type as given: a batch's extension
    std::optional<std::string> demo_folder;
    bool list_parameters = false;
    // As typed; checked against the loaded library's ranges by checked_parameters.
    std::array<std::optional<std::string>, PLUGIN_PARAM_COUNT> parameter_text;
};

// Parses argv into `options`. Returns an exit status when the command is
// already done (--help, --version, or a usage error, which it reports).
std::optional<int> parse_command_line(int argc, char **argv, command_options &options);

// The five values: as given, else the preset's, else the defaults. Throws
// usage_error naming the option and the range when a value is not an integer
// within `ranges`, and naming the preset when there is none of that name.
parameter_values checked_parameters(const command_options &options, const parameter_ranges &ranges);

// The table printed by --params.
std::string parameter_listing(const parameter_ranges &ranges);

} // namespace quenvale
