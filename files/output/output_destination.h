// SPDX-License-Identifier: MIT
// Where an output goes, by the name it is given. "-" is standard output, and
// a name of a descriptor the process holds (/dev/stdout, /dev/fd/N) is that
// descriptor, written in place whatever file it points to. A
// regular file, or a name not yet taken, is replaced atomically (atomic_file);
// a symbolic link to one has the file it points to replaced, in that file's
// folder, and stays a link. A character device, a FIFO or a process
// substitution receives the bytes in place, as a stream. A dangling link, a
// folder, a socket and anything else are refused.
#pragma once

#include "output/atomic_file.h"

#include <optional>
#include <string>

namespace quenvale {

class output_destination {
public:
    // Throws std::runtime_error naming `name` when it is refused or cannot be
    // opened, and usage_error when it is a terminal.
    explicit output_destination(const std::string &name);
    ~output_destination();
    output_destination(const output_destination &) = delete;
    output_destination &operator=(const output_destination &) = delete;

    int descriptor() const;
    // True where libsndfile may go back to complete the header: a file being
    // replaced, or standard output redirected to the start of a regular file.
    bool seekable() const { return file_.has_value() || seekable_; }
    // False for a stream, which is written in one pass and cannot be taken back.
    bool replaces_a_file() const { return file_.has_value(); }
    // The file that is replaced, when one is; else nullptr.
    atomic_file *pending() { return file_ ? &*file_ : nullptr; }

private:
    void use_descriptor(int descriptor, const std::string &name);
    void refuse_a_terminal(const std::string &name) const;

    std::optional<atomic_file> file_;
    int stream_ = -1;
    bool owns_stream_ = false;
    bool seekable_ = false;
};

} // namespace quenvale
