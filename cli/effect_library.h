// SPDX-License-Identifier: MIT
// The effect library, loaded through the dynamic loader and resolved by name.
#pragma once

#include "quenvale.h"

#include <array>
#include <cstdint>
#include <string>

namespace quenvale {

using parameter_values = std::array<int16_t, PLUGIN_PARAM_COUNT>;

struct parameter_ranges {
    parameter_values minimum;
    parameter_values maximum;
};

class EffectLibrary {
public:
    // Loads `path` and resolves the four entry points; throws
    // std::runtime_error naming the file and what failed.
    explicit EffectLibrary(const std::string &path);
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary &) = delete;
    EffectLibrary &operator=(const EffectLibrary &) = delete;

    // What plugin_minmax reports.
    parameter_ranges ranges() const;

    plugin_init_fn init;
    plugin_minmax_fn minmax;
    plugin_cleanup_fn cleanup;
    plugin_render_fn render;

private:
    void *handle_;
};

// The library that belongs to this executable: beside it in a build tree, or
// where an install puts it relative to the installed executable. Throws when
// neither exists.
std::string bundled_library_path();

} // namespace quenvale
