// SPDX-License-Identifier: MIT
// One running instance of the effect: the record with its parameters and
// both delay lines (record_with_lines), driven through the loaded library.
#pragma once

#include "effect_library.h"
#include "record_with_lines.h"

#include <cstdint>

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
    record_with_lines lines_;
};

} // namespace quenvale
