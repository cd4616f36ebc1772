// SPDX-License-Identifier: MIT
// Text for standard output (--params, --help, --version), written whole or
// reported: a full disk or a closed pipe is an error, not a silent success.
#pragma once

#include <string>

namespace quenvale {

// Writes `text`; throws std::runtime_error when it cannot be written whole,
// reader_gone when the reader of a pipe has gone.
void write_standard_output(const std::string &text);

} // namespace quenvale
