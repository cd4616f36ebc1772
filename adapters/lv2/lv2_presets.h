// SPDX-License-Identifier: MIT
// The LV2 bundle's presets, written from the shared preset table: their
// entries in manifest.ttl and their port values in presets.ttl.
#pragma once

#include <string>

namespace quenvale::lv2 {

inline constexpr const char *presets_file = "presets.ttl";

// "urn:quenvale:preset:square-fuzz"
std::string preset_uri(const char *name);

// Manifest statements that make every preset discoverable without loading
// the plug-in's own description; to follow the manifest's prefixes.
std::string preset_manifest_entries();

// presets.ttl, whole.
std::string preset_descriptions();

} // namespace quenvale::lv2
