// SPDX-License-Identifier: MIT
// The command line, parsed with CLI11.
#pragma once

#include "effect_library.h"

#include <array>
#include <optional>
#include <string>

namespace quenvale {

struct Options {
    std::string input;
    std::string output;
    std::string plugin;                 // empty: the library bundled with the executable
    int block_frames = 1024;
    std::string plot;                   // empty: no picture
    std::optional<int> output_format;   // --type, as a libsndfile format
    std::optional<std::string> demo_folder;
    bool list_parameters = false;
    // As typed; checked against the loaded library's ranges by checked_parameters.
    std::array<std::optional<std::string>, PLUGIN_PARAM_COUNT> parameter_text;
};

// Parses argv into `options`. Returns an exit status when the command is
// already done (--help, --version, or a usage error, which it reports).
std::optional<int> parse_command_line(int argc, char **argv, Options &options);

// The five values: as given, or the defaults. Throws UsageError naming the
// option and the range when a value is not an integer within `ranges`.
parameter_values checked_parameters(const Options &options, const parameter_ranges &ranges);

// The table printed by --params.
std::string parameter_listing(const parameter_ranges &ranges);

} // namespace quenvale
