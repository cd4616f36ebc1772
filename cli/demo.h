// SPDX-License-Identifier: MIT
// quenvale --demo: the effect on built-in material, no files needed.
#pragma once

#include "effect_library.h"

#include <string>

namespace quenvale {

// Writes demo-in.wav, demo-out.wav and demo.png into `folder` (created when
// missing) and lists them on stdout.
void run_demo(const effect_library &library, const parameter_values &parameters, int block_frames,
              const std::string &folder);

} // namespace quenvale
