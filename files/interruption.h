// SPDX-License-Identifier: MIT
// How the file code learns that it is to stop. It only asks: between blocks,
// and while a read waits on a live stream; then it unwinds, leaving nothing
// behind. Who asks it to stop is the caller's business: the command's signal
// handlers (cli/interrupt.h), or the Python module's watch for Ctrl-C.
#pragma once

#include <functional>

namespace quenvale {

class interruption {
public:
    virtual ~interruption() = default;

    // True once the work is to stop.
    virtual bool requested() const = 0;

    // Runs `publish`, the renames that commit a run's outputs, so that a
    // stop that comes meanwhile only takes effect once they are done. The
    // command holds its signals back for it; by default it simply runs.
    virtual void while_publishing(const std::function<void()> &publish) const { publish(); }
};

// Throws interrupted once `stop` is requested.
void throw_if_requested(const interruption &stop);

} // namespace quenvale
