// SPDX-License-Identifier: MIT
// Whole numbers as people type them on the command line, for both option
// parsers: "+5" is 5, and digits too many for any type are still a number,
// just one outside every range.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace quenvale {

struct typed_integer {
    bool whole = false;        // digits only, after an optional sign
    bool out_of_range = false; // whole, but beyond long long
    long long value = 0;       // when whole and in range
};

typed_integer read_typed_integer(const std::string &text);

// Refuses a value that cannot be the start of a number while parsing, so that
// a value taken from the file names ("-d in.wav out.wav") is named as such;
// the rest, with the range in the message, is checked once the range is known.
CLI::Validator integer_syntax();

} // namespace quenvale
