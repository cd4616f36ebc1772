// SPDX-License-Identifier: MIT
// The plug-ins' bypass crossfade, apart from the instance that drives the
// core, so that the tests that check the fade need not link the core.
#pragma once

#include <cstdint>

namespace quenvale::adapter {

// The number of frames over which instance::run_bypassable() crossfades
// between the effect and the dry input when `enabled` changes: 128 frames,
// 2.7 ms at 48 kHz, short enough to follow a switch and long enough not to
// click.
inline constexpr uint32_t fade_frames = 128;

} // namespace quenvale::adapter
