// SPDX-License-Identifier: MIT
#include "effect_library.h"

namespace quenvale {

// If one of the four lookups throws, the destructor of the already built module_ closes the
// library again, so a partly resolved object never reaches the caller.
effect_library::effect_library(const std::string &path)
    : module_(std::in_place, path), init(module_->function<plugin_init_fn>("plugin_init")),
      minmax(module_->function<plugin_minmax_fn>("plugin_minmax")),
      cleanup(module_->function<plugin_cleanup_fn>("plugin_cleanup")),
      render(module_->function<plugin_render_fn>("plugin_render")) {}

effect_library::effect_library(plugin_init_fn init, plugin_minmax_fn minmax, plugin_cleanup_fn cleanup,
                               plugin_render_fn render)
    : init(init), minmax(minmax), cleanup(cleanup), render(render) {}

parameter_ranges effect_library::ranges() const {
    parameter_ranges ranges{};
    // Both arrays have PLUGIN_PARAM_COUNT elements, matching the five values plugin_minmax writes
    // through each bare pointer.
    minmax(ranges.minimum.data(), ranges.maximum.data());
    return ranges;
}

} // namespace quenvale
