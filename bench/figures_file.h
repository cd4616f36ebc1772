// SPDX-License-Identifier: MIT
// The figures file: `--figures=PATH` makes a benchmark append its table, in
// Markdown, to PATH, after whatever the benchmark script wrote there first.
#pragma once

#include "ratio_table.h"

#include <string>

// Removes `--figures=PATH` from the arguments and returns PATH ("" if absent).
std::string take_figures_option(int &argc, char **argv);

// For a benchmark that takes no other argument: PATH as above, or a usage
// message and exit status 2 when anything else was given.
std::string figures_option_only(int argc, char **argv);

// Appends `table` to `path` unless `path` is empty; false, with a message on
// stderr, if it cannot be written.
bool write_figures(const ratio_table &table, const std::string &path);
