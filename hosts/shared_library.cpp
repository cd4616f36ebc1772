// SPDX-License-Identifier: MIT
#include "shared_library.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quenvale {
namespace {

void *open_module(const std::string &path) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
#else
    // RTLD_NOW binds every function reference here, so an unresolved one fails the load instead of
    // a later call. RTLD_LOCAL keeps the module's symbols from satisfying references in libraries
    // loaded afterwards.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

std::string loader_error(const std::string &path) {
#if defined(_WIN32)
    (void)path;
    return "Windows error " + std::to_string(GetLastError());
#else
    // dlerror() also clears the pending error, so it is called once and its text copied; a second
    // call would return null.
    const char *message = dlerror();
    std::string reason = message != nullptr ? message : "unknown error";
    // The loader's message usually starts with the path again.
    if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
    return reason;
#endif
}

} // namespace

shared_library::shared_library(const std::string &path) : path_(path), handle_(open_module(path)) {
    // Throwing here means the destructor does not run, so it only ever closes a handle that
    // opened.
    if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + loader_error(path));
}

shared_library::~shared_library() {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void *shared_library::symbol(const char *name) const {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

// Never returns, so function() casts only non-null addresses.
void shared_library::missing(const char *name) const { throw std::runtime_error(path_ + ": does not export " + name); }

} // namespace quenvale
