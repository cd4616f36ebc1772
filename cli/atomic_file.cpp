// SPDX-License-Identifier: MIT
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quenvale {
namespace {

// Writes go to a hidden temporary beside the target, and commit() flushes, closes and renames it,
// in that order, so the name never points at unflushed data. committed_ and descriptor_ tell the
// destructor what is left to clean up.
std::runtime_error system_error(const std::string &what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

// Replacing a file keeps its permissions; a new one gets what the umask allows.
mode_t mode_for(const std::string &path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    // umask() reveals the mask only by replacing it, so the second call restores it; a mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(const std::string &path) : path_(path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(path, error)) throw std::runtime_error(path + ": is a folder, not a file");
    const fs::path target(path);
    // A bare "out.wav" gets the folder ".", which keeps the rename within one file system.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden_name = ".";  // built up in steps: GCC 12 misreports "." + string (-Wrestrict)
    hidden_name += target.filename().string();
    hidden_name += ".XXXXXX";
    const std::string pattern = (folder / hidden_name).string();
    // mkostemp overwrites the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor_ = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor_ < 0) throw system_error(path + ": cannot create a file in " + folder.string());
    temporary_ = name.data();
    if (fchmod(descriptor_, mode_for(path)) != 0) {
        // The message is built before close and unlink can change errno. The destructor does not
        // run after a throwing constructor, hence the cleanup here.
        const auto failure = system_error(path + ": cannot set permissions");
        close(descriptor_);
        unlink(temporary_.c_str());
        throw failure;
    }
}

AtomicFile::~AtomicFile() {
    if (committed_) return;
    if (descriptor_ >= 0) close(descriptor_);
    unlink(temporary_.c_str());
}

void AtomicFile::commit() {
    const bool flushed = fsync(descriptor_) == 0;
    const int flush_errno = errno;
    const bool closed = close(descriptor_) == 0;
    // Cleared even if close failed, so the destructor cannot close the number twice.
    descriptor_ = -1;
    if (!flushed) errno = flush_errno;
    if (!flushed || !closed) throw system_error(path_ + ": cannot write");
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw system_error(path_ + ": cannot replace");
    committed_ = true;
}

} // namespace quenvale
