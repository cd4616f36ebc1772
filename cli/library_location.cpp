// SPDX-License-Identifier: MIT
#include "library_location.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quenvale {

// Finds the effect library relative to the running executable, whose path is read from the
// /proc/self/exe link. The build-tree folder is tried before the install folder, and the first
// regular file wins, its path normalised as text. A candidate that cannot be examined counts as
// absent, and the final error names both folders searched.
std::string bundled_library_path() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find this executable's folder: " + error.message());
    const fs::path folder = executable.parent_path();
    const std::vector<fs::path> candidates = {
        folder / QUENVALE_BUILD_LIBRARY_DIR / QUENVALE_LIBRARY_FILE,
        folder / QUENVALE_INSTALLED_LIBRARY_DIR / QUENVALE_LIBRARY_FILE,
    };
    for (const fs::path &candidate : candidates)
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    throw std::runtime_error("cannot find " + std::string(QUENVALE_LIBRARY_FILE) + " beside " + executable.string() +
                             " (looked in " + candidates[0].parent_path().lexically_normal().string() + " and " +
                             candidates[1].parent_path().lexically_normal().string() + "); give it with --plugin");
}

} // namespace quenvale
