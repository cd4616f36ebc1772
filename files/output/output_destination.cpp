// SPDX-License-Identifier: MIT
#include "output/output_destination.h"

#include "errors.h"
#include "open_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace quenvale {
namespace {

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file, device or FIFO";
}

// The file a chain of links ends at, as an absolute name.
std::string link_target(const std::string &name) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(name.c_str(), nullptr), &std::free);
    if (!resolved) throw std::runtime_error(name + ": cannot follow the link: " + std::strerror(errno));
    return resolved.get();
}

} // namespace

// "-" and the names of a descriptor the process already holds.
void output_destination::use_descriptor(int descriptor, const std::string &name) {
    const std::string shown = name == "-" ? "standard output" : name;
    if (was_closed(descriptor)) {
        throw std::runtime_error((name == "-" ? "" : name + ": ") + standard_stream_name(descriptor) +
                                 " is closed; there is nothing to write to");
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) throw std::runtime_error(shown + ": descriptor " + std::to_string(descriptor) + " is not open");
    if ((flags & O_ACCMODE) == O_RDONLY)
        throw std::runtime_error(shown + ": descriptor " + std::to_string(descriptor) + " is open for reading only");
    stream_ = descriptor;
    // "> file" gives a regular file at its start, which takes a header
    // with the right sizes; ">>" (O_APPEND) could not take it back, and text
    // written before the command's must stay where it is.
    struct stat status {};
    seekable_ = fstat(stream_, &status) == 0 && S_ISREG(status.st_mode) && (flags & O_APPEND) == 0 &&
                lseek(stream_, 0, SEEK_CUR) == 0;
}

output_destination::output_destination(const std::string &name) {
    if (name == "-") {
        use_descriptor(STDOUT_FILENO, name);
        refuse_a_terminal(name);
        return;
    }
    if (const std::optional<int> descriptor = descriptor_named(name)) {
        use_descriptor(*descriptor, name);
        refuse_a_terminal(name);
        return;
    }
    struct stat link {
    }, status{};
    if (lstat(name.c_str(), &link) != 0) {
        if (errno != ENOENT) throw system_failure(name + ": " + std::strerror(errno), errno);
        file_.emplace(name);
        return;
    }
    if (stat(name.c_str(), &status) != 0) {
        if (S_ISLNK(link.st_mode) && errno == ENOENT)
            throw std::runtime_error(name + ": is a dangling symbolic link; not writing through it");
        throw system_failure(name + ": " + std::strerror(errno), errno);
    }
    if (S_ISREG(status.st_mode)) {
        file_.emplace(S_ISLNK(link.st_mode) ? link_target(name) : name);
    } else if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        stream_ = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (stream_ < 0 && (errno == EMFILE || errno == ENFILE))
            throw out_of_descriptors(name + ": cannot write: " + std::strerror(errno));
        if (stream_ < 0) throw std::runtime_error(name + ": cannot write: " + std::strerror(errno));
        owns_stream_ = true;
        refuse_a_terminal(name);
    } else {
        throw std::runtime_error(name + ": is " + kind_of(status.st_mode) + "; not writing there");
    }
}

// Audio on a terminal is noise and can upset it; most likely a redirection
// was forgotten.
void output_destination::refuse_a_terminal(const std::string &name) const {
    if (isatty(stream_) != 1) return;
    throw usage_error((name == "-" ? std::string("standard output") : name) +
                      " is a terminal; audio is not written there. Redirect it: > out.wav, or | sox -t wav - out.flac");
}

output_destination::~output_destination() {
    if (owns_stream_) close(stream_);
}

int output_destination::descriptor() const { return file_ ? file_->descriptor() : stream_; }

} // namespace quenvale
