// SPDX-License-Identifier: MIT
#include "output/atomic_file.h"

#include "errors.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quenvale {
namespace {

std::runtime_error system_error(const std::string &what, int error = errno) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// Short whatever the target's length, so that names up to the file system's
// limit can be replaced. getrandom needs no descriptor, which a batch at its
// descriptor limit may not have to spare.
std::string hidden_name() {
    unsigned value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(clock());
    char name[32];
    std::snprintf(name, sizeof name, ".quenvale-%08x", value);
    return name;
}

// Too many open files, in the process or the system: a batch retries those.
[[noreturn]] void throw_open_failure(const std::string &what, int error = errno) {
    if (error == EMFILE || error == ENFILE) throw out_of_descriptors(what + ": " + std::strerror(error));
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// The errors by which a file system says it has no unnamed files.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

} // namespace

atomic_file::atomic_file(const std::string &path) : path_(path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    name_ = target.filename().string();
    if (name_.empty() || name_ == "." || name_ == "..") throw std::runtime_error(path + ": is a folder, not a file");

    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0 && errno == EACCES) {
        // A folder that may be written but not listed: no flush of it then.
        folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        can_sync_folder_ = false;
    }
    if (folder_ < 0) throw_open_failure(path + ": cannot create a file in " + folder);

    struct stat existing {};
    replaces_ = fstatat(folder_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replaces_ && faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
        const auto failure = system_error(path + ": cannot replace it");
        close(folder_);
        throw failure;
    }

    descriptor_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    for (int attempt = 0; descriptor_ < 0 && no_unnamed_files(errno) && attempt < 100; ++attempt) {
        temporary_ = hidden_name();
        descriptor_ = openat(folder_, temporary_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        named_ = descriptor_ >= 0;
        if (descriptor_ < 0 && errno == EEXIST) errno = EINVAL;
    }
    if (descriptor_ < 0) {
        const int error = errno;
        close(folder_);
        throw_open_failure(path + ": cannot create a file in " + folder, error);
    }
    if (replaces_) {
        // Ownership first: a change of owner clears setuid and setgid anyway.
        if (fchown(descriptor_, existing.st_uid, existing.st_gid) != 0 &&
            fchown(descriptor_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Not ours to give away: the new file stays the caller's.
        }
        if (fchmod(descriptor_, existing.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID}) != 0) {
            const auto failure = system_error(path + ": cannot set permissions");
            release();
            throw failure;
        }
    }
}

atomic_file::~atomic_file() { release(); }

void atomic_file::release() {
    if (named_ && !published_) unlinkat(folder_, temporary_.c_str(), 0);
    if (descriptor_ >= 0) close(descriptor_);
    if (folder_ >= 0) close(folder_);
    descriptor_ = folder_ = -1;
    named_ = false;
}

void atomic_file::prepare() {
    if (fsync(descriptor_) != 0) throw system_error(path_ + ": cannot write");
}

// A new name takes the file by a link of its own; an existing one by a
// rename from a hidden name given just before, so that only the moment
// between the two calls could leave that name behind.
void atomic_file::publish() {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
    const auto link_as = [&](const char *name) {
        if (linkat(AT_FDCWD, self.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0) return true;
        return errno == ENOENT && linkat(descriptor_, "", folder_, name, AT_EMPTY_PATH) == 0;
    };
    if (!named_ && !replaces_) {
        if (link_as(name_.c_str())) {
            published_ = true;
            return;
        }
        if (errno != EEXIST) throw system_error(path_ + ": cannot write");
    }
    for (int attempt = 0; !named_ && attempt < 100; ++attempt) {
        temporary_ = hidden_name();
        if (link_as(temporary_.c_str()))
            named_ = true;
        else if (errno != EEXIST)
            throw system_error(path_ + ": cannot write");
    }
    if (!named_) throw system_error(path_ + ": cannot write", EEXIST);
    if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
        throw system_error(path_ + ": cannot replace");
    published_ = true;
}

void atomic_file::flush_folder() {
    if (can_sync_folder_ && fsync(folder_) != 0) throw system_error(path_ + ": cannot write");
}

void commit_together(std::initializer_list<atomic_file *> files, const interruption &stop) {
    try {
        for (atomic_file *file : files)
            if (file != nullptr) file->prepare();
    } catch (const std::runtime_error &error) {
        throw std::runtime_error(std::string(error.what()) + "; nothing was written");
    }
    // A stop during the flush, which can take seconds, still stops the run.
    throw_if_requested(stop);
    stop.while_publishing([&] {
        std::string replaced;
        for (atomic_file *file : files) {
            if (file == nullptr) continue;
            try {
                file->publish();
            } catch (const std::runtime_error &error) {
                // Only a link or a rename can fail here; what went before is said as it is.
                throw std::runtime_error(std::string(error.what()) + (replaced.empty()
                                                                          ? "; nothing was written"
                                                                          : "; written all the same:" + replaced));
            }
            replaced += " " + file->path();
        }
    });
    for (atomic_file *file : files)
        if (file != nullptr) file->flush_folder();
}

} // namespace quenvale
