// SPDX-License-Identifier: MIT
#include "library_location.h"

#include <filesystem>
#include <stdexcept>

namespace quenvale {

// Locates the effect library relative to the running executable rather than the working folder, so
// the command can be started from anywhere. The /proc link gives the executable's real path, two
// build-time constants lead from its folder to the candidate, and only a regular file there is
// accepted.
std::string bundled_library_path() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find this executable's folder: " + error.message());
    const fs::path candidate =
        (executable.parent_path() / QUENVALE_LIBRARY_DIR / QUENVALE_LIBRARY_FILE).lexically_normal();
    // With `error` passed, a missing file gives false instead of throwing, which leads to the
    // message below.
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    throw std::runtime_error("cannot find " + std::string(QUENVALE_LIBRARY_FILE) + " beside " + executable.string() +
                             " (looked in " + candidate.parent_path().string() + "); give it with --plugin");
}

} // namespace quenvale
