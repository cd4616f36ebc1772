// SPDX-License-Identifier: MIT
// The effect as one VST 3 component: the processor (IComponent,
// IAudioProcessor) and its controller (IEditController, IUnitInfo) in one
// object with one reference count. The factory (vst3_module.cpp) makes it.
#pragma once

#include "vst3_interfaces.h"

namespace quenvale::vst3_plugin {

// The class ID hosts save in their projects: never to change.
inline constexpr vst3::uid class_id = vst3::make_uid(0x833E107C, 0x774A41B3, 0xA94C05C7, 0x2432D74C);
inline constexpr const char *plugin_name = "Quenvale";
inline constexpr const char *plugin_subcategories = "Fx|Distortion";

// A new component with one reference, or nullptr when memory runs out.
vst3::FUnknown *create_component();

} // namespace quenvale::vst3_plugin
