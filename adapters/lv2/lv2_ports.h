// SPDX-License-Identifier: MIT
// The LV2 plug-in's URI and port numbering, shared by the plug-in and by the
// generator of its description.
#pragma once

#include "audio_ports.h"
#include "quenvale.h"

#include <cstdint>

namespace quenvale::lv2 {

inline constexpr const char *plugin_uri = "urn:quenvale:quenvale";
// The five controls take ports 0..4, in parameter order.
inline constexpr uint32_t enabled_port = PLUGIN_PARAM_COUNT;
inline constexpr uint32_t audio_first_port = enabled_port + 1;
inline constexpr uint32_t port_count = audio_first_port + adapter::audio_port_count;

} // namespace quenvale::lv2
