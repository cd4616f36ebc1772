// SPDX-License-Identifier: MIT
// The command-line names of the five parameters. The parser registers them
// from here, and the manual's list of parameter options is generated from
// here (share/generate_manual.cpp), so the two cannot drift apart.
#pragma once

#include "parameter_table.h"

#include <array>
#include <string>

namespace quenvale {

// Short options where a letter reads naturally; the offset has none, since
// -o would read as an output.
inline constexpr std::array<const char *, PLUGIN_PARAM_COUNT> short_parameter_options = {"-d", "-g", "-r", "-f", ""};

// "--threshold-gain" for the symbol "threshold_gain".
inline std::string option_name(const parameter_info &info) {
    std::string name = std::string("--") + info.symbol;
    for (char &c : name)
        if (c == '_') c = '-';
    return name;
}

} // namespace quenvale
