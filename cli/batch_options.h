// SPDX-License-Identifier: MIT
// The options for batches and presets (--output-dir, --jobs, --preset,
// --presets): declared beside the others, then where the file arguments go,
// and the checks and listing of the presets.
#pragma once

#include "options.h"
#include "preset_table.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace quenvale {

// Adds --preset, --presets, --output-dir and --jobs; returns --presets.
CLI::Option *add_batch_and_preset_options(CLI::App &app, command_options &options);

// Puts the file arguments where they belong: INPUT and OUTPUT, or with
// --output-dir every INPUT. Throws CLI::ValidationError saying which
// argument is wrong and what was expected instead.
void place_files(const CLI::App &app, const std::vector<std::string> &files, command_options &options);

// The preset called `name` (nullptr for none); throws usage_error when there is
// none of that name or its values lie outside `ranges`.
const preset_info *checked_preset(const std::string &name, const parameter_ranges &ranges);

// The table printed by --presets: a heading, then one preset a line, its name first.
std::string preset_listing();

} // namespace quenvale
