// SPDX-License-Identifier: MIT
// Loads the built library through the platform's dynamic loader, as a host does.
#pragma once

#include "quenvale.h"

#include <string>

class PluginLibrary {
public:
    // Loads `path` and resolves the four entry points by name; throws
    // std::runtime_error naming what failed.
    explicit PluginLibrary(const std::string &path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Address of an exported symbol by name, or nullptr.
    void *symbol(const char *name) const;

    plugin_init_fn init;
    plugin_minmax_fn minmax;
    plugin_cleanup_fn cleanup;
    plugin_render_fn render;

private:
    void *handle_;
};

// The library under test, loaded once per process from the path the build gives.
const PluginLibrary &plugin();
