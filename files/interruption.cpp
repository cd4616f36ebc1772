// SPDX-License-Identifier: MIT
#include "interruption.h"

#include "errors.h"

namespace quenvale {

// Turns a stop request into an exception that unwinds the caller.
void throw_if_requested(const interruption &stop) {
    if (stop.requested()) throw interrupted();
}

} // namespace quenvale
