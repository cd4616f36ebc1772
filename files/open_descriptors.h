// SPDX-License-Identifier: MIT
// The descriptors the process was started with, and the names that lead to
// them: /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N and any link to
// one of those. Opening such a name would open the file behind it afresh (and
// a rename would replace it), so the file code writes through the descriptor
// itself, as it does for "-".
#pragma once

#include <optional>
#include <string>

namespace quenvale {

// Notes which of standard input, output and error are closed, then holds
// /dev/null in their place, so that no file the process opens takes their
// numbers and receives what was meant for them. The command calls it first
// thing; where nobody does, none counts as closed.
void hold_closed_standard_descriptors();

// True when descriptor 0, 1 or 2 was closed when the process started.
bool was_closed(int standard_descriptor);
// "standard input", "standard output" or "standard error".
const char *standard_stream_name(int standard_descriptor);

// The descriptor that `name` names, when its links lead to /proc/self/fd/N
// (also through /dev/fd and /proc/thread-self); else nothing.
std::optional<int> descriptor_named(const std::string &name);

} // namespace quenvale
