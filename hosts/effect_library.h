// SPDX-License-Identifier: MIT
// The effect library as a host loads it: the module and its four entry
// points, resolved by name.
#pragma once

#include "parameter_values.h"
#include "quenvale.h"
#include "shared_library.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quenvale {

class effect_library {
public:
    // Loads `path` and resolves the four entry points; throws
    // std::runtime_error naming the file and what failed.
    explicit effect_library(const std::string &path);
    // The core linked into this binary: nothing is loaded, symbol() finds nothing.
    effect_library(plugin_init_fn init, plugin_minmax_fn minmax, plugin_cleanup_fn cleanup, plugin_render_fn render);

    // What plugin_minmax reports.
    parameter_ranges ranges() const;

    // Any exported symbol by name, or nullptr.
    void *symbol(const char *name) const { return module_ ? module_->symbol(name) : nullptr; }

private:
    std::optional<shared_library> module_; // first: open before the entry points are resolved

public:
    const plugin_init_fn init;
    const plugin_minmax_fn minmax;
    const plugin_cleanup_fn cleanup;
    const plugin_render_fn render;
};

} // namespace quenvale
