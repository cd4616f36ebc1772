// SPDX-License-Identifier: MIT
// Named settings of the five parameters, shared by Quenvale's own hosts (the
// command's --preset, the LV2 bundle's presets). Values are in parameter
// order, as in parameter_table; a test checks them against plugin_minmax and
// checks that every two of them sound clearly apart on the demo material.
#pragma once

#include "quenvale.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quenvale {

struct preset_info {
    const char *name;                               // lower case with hyphens: what --preset takes
    const char *label;                              // name shown to people: "Square fuzz"
    const char *description;                        // one line on how it sounds
    std::array<int16_t, PLUGIN_PARAM_COUNT> values; // delay, threshold_gain, replacement_level, feedback, offset
};

// Every preset keeps offset 50, so none shifts the output's DC.
inline constexpr std::array<preset_info, 9> preset_table = {{
    {"fold",
     "Fold",
     "the defaults: a 20-frame line folds the quiet part of each cycle onto a low step",
     {20, 2, 8, 32, 50}},
    {"grainy", "Grainy", "every falling slope dropped to a small level: a thin, rasping edge", {1, 1, 1, 0, 50}},
    {"sputter", "Sputter", "most samples cut to silence: a broken, crackling dropout", {8, 3, 0, 0, 50}},
    {"metallic", "Metallic", "the longest line with feedback: a hollow, comb-filtered clang", {90, 3, 20, 64, 50}},
    {"ringing", "Ringing", "a short line fed back hard: a bright, resonant ring on every note", {5, 2, 40, 110, 50}},
    {"square-fuzz",
     "Square fuzz",
     "quiet samples pushed to near full scale: a loud, square-wave fuzz",
     {12, 1, 63, 0, 50}},
    {"flipped", "Flipped", "replaced samples turned negative: a hard, sign-flipping crunch", {60, 2, 100, 48, 50}},
    {"glitch", "Glitch", "a threshold gain that wraps around: erratic, digital glitches", {3, 100, 10, 0, 50}},
    {"whistle", "Whistle", "a 30-frame line near full feedback: a whistling tone above the notes", {30, 8, 4, 120, 50}},
}};

// The preset called `name`, or nullptr.
constexpr const preset_info *find_preset(std::string_view name) {
    for (const preset_info &preset : preset_table)
        if (name == preset.name) return &preset;
    return nullptr;
}

} // namespace quenvale
