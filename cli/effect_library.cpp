// SPDX-License-Identifier: MIT
#include "effect_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quenvale {
namespace {

// Loading runs in two steps: open_library gets a handle, then resolve looks up each entry point by
// name and casts it to its function type, throwing if the name is missing. The function pointers
// stay valid only while the EffectLibrary that holds the handle lives. bundled_library_path is
// separate and only finds a path that can be passed to the constructor.
template <typename Fn> Fn resolve(void *handle, const std::string &path, const char *name) {
    void *address = dlsym(handle, name);
    if (address == nullptr) throw std::runtime_error(path + ": not a Quenvale library (no " + name + ")");
    return reinterpret_cast<Fn>(address);
}

void *open_library(const std::string &path) {
    // RTLD_NOW binds every function the library needs right away, so a missing one fails here and
    // not during a render; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *error = dlerror();
        std::string reason = error != nullptr ? error : "unknown error";
        // The loader's message usually starts with the path again.
        if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
        throw std::runtime_error("cannot load " + path + ": " + reason);
    }
    return handle;
}

} // namespace

EffectLibrary::EffectLibrary(const std::string &path) : handle_(open_library(path)) {
    try {
        init = resolve<plugin_init_fn>(handle_, path, "plugin_init");
        minmax = resolve<plugin_minmax_fn>(handle_, path, "plugin_minmax");
        cleanup = resolve<plugin_cleanup_fn>(handle_, path, "plugin_cleanup");
        render = resolve<plugin_render_fn>(handle_, path, "plugin_render");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle must
        // be closed here.
        dlclose(handle_);
        throw;
    }
}

EffectLibrary::~EffectLibrary() { dlclose(handle_); }

parameter_ranges EffectLibrary::ranges() const {
    parameter_ranges ranges{};
    minmax(ranges.minimum.data(), ranges.maximum.data());
    return ranges;
}

std::string bundled_library_path() {
    namespace fs = std::filesystem;
    std::error_code error;
    // The link names the running executable itself, so the search does not depend on the working
    // directory or on how the command was called.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find this executable's folder: " + error.message());
    const fs::path folder = executable.parent_path();
    const std::vector<fs::path> candidates = {
        folder / QUENVALE_BUILD_LIBRARY_DIR / QUENVALE_LIBRARY_FILE,
        folder / QUENVALE_INSTALLED_LIBRARY_DIR / QUENVALE_LIBRARY_FILE,
    };
    // The build tree comes first and wins if both exist. With an error code passed, a missing
    // candidate gives false instead of throwing.
    for (const fs::path &candidate : candidates)
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    throw std::runtime_error("cannot find " + std::string(QUENVALE_LIBRARY_FILE) + " beside " + executable.string() +
                             " (looked in " + candidates[0].parent_path().lexically_normal().string() + " and " +
                             candidates[1].parent_path().lexically_normal().string() + "); give it with --plugin");
}

} // namespace quenvale
