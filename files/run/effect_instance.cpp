// SPDX-License-Identifier: MIT
#include "run/effect_instance.h"

namespace quenvale {

effect_instance::effect_instance(const effect_library &library, const parameter_values &parameters)
    : library_(library), parameters_(parameters), left_line_(PLUGIN_LINE_LENGTH), right_line_(PLUGIN_LINE_LENGTH) {
    record_.params = parameters_.data();
    record_.left_line = left_line_.data();
    record_.right_line = right_line_.data();
    library_.init(nullptr, nullptr);
    library_.cleanup(nullptr, &record_);
}

void effect_instance::render(int16_t *stereo_samples, int32_t frames) {
    library_.render(&record_, stereo_samples, frames, 0, 2, 16);
}

} // namespace quenvale
