// SPDX-License-Identifier: MIT
// The failures of the file code that their callers tell apart. The command
// turns them into exit statuses (a usage error exits 2, an interrupt ends the
// process by its signal, anything else exits 1); the Python module into
// ValueError, KeyboardInterrupt, OSError and a message per file.
#pragma once

#include <stdexcept>

namespace quenvale {

struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that could not be opened or made for a reason the system gave
// (errno in `code`), so that Python can raise FileNotFoundError,
// PermissionError and the like.
struct system_failure : std::runtime_error {
    system_failure(const std::string &what, int error) : std::runtime_error(what), code(error) {}
    int code;
};

// Thrown between blocks once a stop has been requested (interruption.h).
// What it says is what was and was not written.
struct interrupted : std::runtime_error {
    explicit interrupted(const std::string &what = "nothing was written") : std::runtime_error(what) {}
};

// The reader of a pipe that the output goes to has gone; the command ends
// quietly, as Unix filters do.
struct reader_gone : std::runtime_error {
    reader_gone() : std::runtime_error("the reader of the output has gone") {}
};

// A file could not be opened for want of descriptors (EMFILE, ENFILE); a
// batch tries it again once another worker has closed its files.
struct out_of_descriptors : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace quenvale
