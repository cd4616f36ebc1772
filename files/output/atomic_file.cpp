// SPDX-License-Identifier: MIT
#include "output/atomic_file.h"

#include "errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace quenvale {
namespace {

system_failure system_error(const std::string &what, int error = errno) {
    return system_failure(what + ": " + std::strerror(error), error);
}

constexpr char hidden_prefix[] = ".quenvale-";
constexpr std::size_t hidden_digits = 8;

// Short whatever the target's length, so that names up to the file system's
// limit can be replaced. getrandom needs no descriptor, which a batch at its
// descriptor limit may not have to spare.
std::string hidden_name() {
    unsigned value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(clock());
    char name[32];
    std::snprintf(name, sizeof name, "%s%08x", hidden_prefix, value);
    return name;
}

// Too many open files, in the process or the system: a batch retries those.
[[noreturn]] void throw_open_failure(const std::string &what, int error = errno) {
    if (error == EMFILE || error == ENFILE) throw out_of_descriptors(what + ": " + std::strerror(error));
    throw system_error(what, error);
}

// Whole-file locks of the open file description (not of the process), so
// that threads of one process exclude each other as processes do; a writer
// holds its file's until the descriptor closes, however the process ends.
bool lock_file(int descriptor, short type, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    int result = 0;
    do result = fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A hidden name made at once, locked, and still ours: a cleaner that took
// the lock first (remove_abandoned_files) may have removed the name.
bool still_named(int folder, const std::string &name, int descriptor) {
    struct stat own {
    }, named{};
    return fstat(descriptor, &own) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           same_file(own, named);
}

bool is_hidden_name(const char *name) {
    const std::size_t prefix = sizeof hidden_prefix - 1;
    if (std::strncmp(name, hidden_prefix, prefix) != 0 || std::strlen(name) != prefix + hidden_digits) return false;
    for (const char *digit = name + prefix; *digit != 0; ++digit)
        if (!std::isxdigit(static_cast<unsigned char>(*digit)) || std::isupper(static_cast<unsigned char>(*digit)))
            return false;
    return true;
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
    // The lock is held from the start, since even an unnamed file gets a
    // hidden name for a moment when it replaces one.
    if (descriptor_ >= 0) lock_file(descriptor_, F_WRLCK, true);
    for (int attempt = 0; descriptor_ < 0 && no_unnamed_files(errno) && attempt < 100; ++attempt) {
        temporary_ = hidden_name();
        descriptor_ = openat(folder_, temporary_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        // Where the file system takes no locks, the file goes unlocked: no
        // cleaner can lock it either, so none removes it.
        if (descriptor_ >= 0 && lock_file(descriptor_, F_WRLCK, true) &&
            !still_named(folder_, temporary_, descriptor_)) {
            close(descriptor_);
            descriptor_ = -1;
            errno = EINVAL;
            continue;
        }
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

std::size_t remove_abandoned_files(const std::string &folder) {
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(folder.c_str()), closedir);
    if (!listing) return 0;
    const int parent = dirfd(listing.get());
    std::size_t removed = 0;
    while (const dirent *entry = readdir(listing.get())) {
        if (!is_hidden_name(entry->d_name)) continue;
        const int descriptor = openat(parent, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat status {};
        // Removed only while its lock is ours: a writer that still runs holds it.
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && lock_file(descriptor, F_RDLCK, false) &&
            still_named(parent, entry->d_name, descriptor) && unlinkat(parent, entry->d_name, 0) == 0)
            ++removed;
        close(descriptor);
    }
    return removed;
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
