// SPDX-License-Identifier: MIT
#include "run/effect_instance.h"

namespace quenvale {

effect_instance::effect_instance(const effect_library &library, const parameter_values &parameters)
    : library_(library), lines_(parameters) {
    // init comes before cleanup, which clears the record's delay lines; lines_ already holds the
    // parameters by then, so render can follow directly.
    library_.init(nullptr, nullptr);
    library_.cleanup(nullptr, lines_.record());
}

void effect_instance::render(int16_t *stereo_samples, int32_t frames) {
    library_.render(lines_.record(), stereo_samples, frames, 0, 2, 16);
}

} // namespace quenvale
