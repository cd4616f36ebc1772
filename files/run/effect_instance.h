// SPDX-License-Identifier: MIT
// One running instance of the effect: the record, the parameter array and the
// two delay lines that the library works in, owned here as the ABI expects.
#pragma once

#include "effect_library.h"

#include <cstdint>
#include <vector>

namespace quenvale {

class effect_instance {
public:
    // Clears both delay lines through plugin_cleanup, ready for the first block.
    effect_instance(const effect_library &library, const parameter_values &parameters);
    effect_instance(const effect_instance &) = delete;
    effect_instance &operator=(const effect_instance &) = delete;

    // Rewrites `frames` interleaved 16-bit stereo frames in place.
    void render(int16_t *stereo_samples, int32_t frames);

private:
    const effect_library &library_;
    parameter_values parameters_;
    std::vector<int16_t> left_line_;
    std::vector<int16_t> right_line_;
    plugin_record record_{};
};

} // namespace quenvale
