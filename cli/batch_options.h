// SPDX-License-Identifier: MIT
// The options for batches and presets, and what the command says when its
// command line is wrong: the parts of parsing that options.cpp calls.
#pragma once

#include "options.h"
#include "preset_table.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace quenvale {

// Adds --preset, --presets, --output-dir and --jobs; returns --presets.
CLI::Option *add_batch_and_preset_options(CLI::App &app, command_options &options);

// Refuses a parameter value that cannot be a number while parsing, so that a
// value taken from the file names ("-d in.wav out.wav") is named as such.
CLI::Validator integer_syntax();

// Puts the file arguments where they belong: INPUT and OUTPUT, or with
// --output-dir every INPUT. Throws CLI::ValidationError saying which
// argument is wrong and what was expected instead.
void place_files(const CLI::App &app, const std::vector<std::string> &files, command_options &options);

// CLI11's message, or a plainer one that names the argument at fault.
std::string explained(const CLI::App &app, const CLI::ParseError &error);

// The preset called `name` (nullptr for none); throws usage_error when there is
// none of that name or its values lie outside `ranges`.
const preset_info *checked_preset(const std::string &name, const parameter_ranges &ranges);

} // namespace quenvale
