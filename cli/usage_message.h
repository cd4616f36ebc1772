// SPDX-License-Identifier: MIT
// What the command says when its command line is wrong.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace quenvale {

// CLI11's message, or a plainer one that names the argument at fault and,
// for an unknown option near a real one, the option that was meant.
std::string explained(const CLI::App &app, const CLI::ParseError &error);

} // namespace quenvale
