// SPDX-License-Identifier: MIT
#include "standard_output.h"

#include "errors.h"
#include "open_descriptors.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quenvale {

// Calls write() until the whole text is out, since one call may take only part of it; empty text
// writes nothing, but a closed descriptor throws even then.
void write_standard_output(const std::string &text) {
    if (was_closed(STDOUT_FILENO)) throw std::runtime_error("cannot write to standard output: it is closed");
    const char *rest = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, rest, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EPIPE) throw reader_gone();
        // A return of 0 sets no errno, so EIO serves as the reason.
        if (written <= 0)
            throw std::runtime_error(std::string("cannot write to standard output: ") +
                                     std::strerror(written < 0 ? errno : EIO));
        rest += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace quenvale
