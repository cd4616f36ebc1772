// SPDX-License-Identifier: MIT
// The plug-ins' audio ports, apart from the instance that drives the core, so
// that what only describes the plug-ins (the LV2 Turtle and presets) does not
// bring in the block step.
#pragma once

#include <array>
#include <cstdint>

namespace quenvale::adapter {

// The audio ports, in the order both formats number them after the controls.
enum audio_port : uint32_t { in_left, in_right, out_left, out_right };
inline constexpr uint32_t audio_port_count = 4;

struct audio_port_info {
    const char *symbol;
    const char *name;
    bool input;
    bool left;
};

inline constexpr std::array<audio_port_info, audio_port_count> audio_ports = {{
    {"in_l", "Input left", true, true},
    {"in_r", "Input right", true, false},
    {"out_l", "Output left", false, true},
    {"out_r", "Output right", false, false},
}};

} // namespace quenvale::adapter
