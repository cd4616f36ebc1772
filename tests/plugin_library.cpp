// SPDX-License-Identifier: MIT
#include "plugin_library.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

void *open_library(const std::string &path) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

std::string loader_error() {
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#else
    const char *message = dlerror();
    return message != nullptr ? message : "unknown error";
#endif
}

template <typename Fn> Fn resolve(const PluginLibrary &library, const char *name) {
    void *address = library.symbol(name);
    if (address == nullptr) throw std::runtime_error(std::string("entry point not exported: ") + name);
    return reinterpret_cast<Fn>(address);
}

} // namespace

PluginLibrary::PluginLibrary(const std::string &path) : handle_(open_library(path)) {
    if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + loader_error());
    init = resolve<plugin_init_fn>(*this, "plugin_init");
    minmax = resolve<plugin_minmax_fn>(*this, "plugin_minmax");
    cleanup = resolve<plugin_cleanup_fn>(*this, "plugin_cleanup");
    render = resolve<plugin_render_fn>(*this, "plugin_render");
}

PluginLibrary::~PluginLibrary() {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void *PluginLibrary::symbol(const char *name) const {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

const PluginLibrary &plugin() {
    static const PluginLibrary library(QUENVALE_LIBRARY_PATH);
    return library;
}
