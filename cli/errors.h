// SPDX-License-Identifier: MIT
// The failures that main turns into exit statuses: a usage error exits 2, an
// interrupt ends the process by its signal, anything else exits 1.
#pragma once

#include <stdexcept>

namespace quenvale {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown between blocks once SIGINT, SIGTERM or SIGHUP has arrived.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

} // namespace quenvale
