// SPDX-License-Identifier: MIT
// The VST 3 plug-in's parameters as hosts see them: the five controls by
// their library index, then the bypass and the preset choice; how a
// normalised value in [0, 1] maps onto each one's whole steps; and the state
// a host saves, which holds the five values.
#pragma once

#include "parameter_table.h"
#include "preset_table.h"
#include "quenvale.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenvale::vst3_plugin {

// Parameter IDs: the five controls keep the library's numbering.
inline constexpr uint32_t bypass_id = PLUGIN_PARAM_COUNT;
inline constexpr uint32_t program_id = PLUGIN_PARAM_COUNT + 1;
inline constexpr uint32_t parameter_count = PLUGIN_PARAM_COUNT + 2;

// The unit hosts print after each control's whole number.
inline constexpr std::array<const char *, PLUGIN_PARAM_COUNT> control_units = {
    "samples", "x delayed", "x 512", "/128", "x 300 - 15000",
};

// The program list of the root unit, which holds the presets.
inline constexpr int32_t program_list_id = 1;
inline constexpr int32_t program_count = static_cast<int32_t>(preset_table.size());

// A parameter's whole steps: plain values run over 0..steps above its minimum.
struct stepped_range {
    int32_t minimum;
    int32_t steps;

    // The nearest whole step; a value outside [0, 1] is taken at its end.
    // NaN carries no value, so the caller keeps what it had.
    std::optional<int32_t> plain(double normalised) const {
        if (std::isnan(normalised)) return std::nullopt;
        const double clamped = normalised < 0.0 ? 0.0 : normalised > 1.0 ? 1.0 : normalised;
        return minimum + static_cast<int32_t>(std::floor(clamped * steps + 0.5));
    }
    double normalised(double plain_value) const {
        const double offset = (plain_value - minimum) / steps;
        return offset < 0.0 ? 0.0 : offset > 1.0 ? 1.0 : offset;
    }
};

// Every parameter's range, the controls' from plugin_minmax.
inline std::array<stepped_range, parameter_count> parameter_ranges() {
    int16_t mins[PLUGIN_PARAM_COUNT];
    int16_t maxs[PLUGIN_PARAM_COUNT];
    plugin_minmax(mins, maxs);
    std::array<stepped_range, parameter_count> ranges{};
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) ranges[i] = {mins[i], maxs[i] - mins[i]};
    ranges[bypass_id] = {0, 1};
    ranges[program_id] = {0, program_count - 1};
    return ranges;
}

// The saved state: a four-byte tag that names its layout, then the five
// values as 16-bit little-endian integers.
inline constexpr std::array<uint8_t, 4> state_tag = {'Q', 'V', 'S', '1'};
inline constexpr std::size_t state_size = state_tag.size() + 2 * PLUGIN_PARAM_COUNT;
using state_bytes = std::array<uint8_t, state_size>;
using control_values = std::array<int16_t, PLUGIN_PARAM_COUNT>;

inline state_bytes encode_state(const control_values &values) {
    state_bytes bytes{};
    for (std::size_t i = 0; i < state_tag.size(); ++i) bytes[i] = state_tag[i];
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const auto value = static_cast<uint16_t>(values[i]);
        bytes[state_tag.size() + 2 * i] = static_cast<uint8_t>(value & 0xFFu);
        bytes[state_tag.size() + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

// The five values, or nothing when the tag is not ours or a value lies
// outside its range: a state from elsewhere is refused whole.
inline std::optional<control_values> decode_state(const state_bytes &bytes,
                                                  const std::array<stepped_range, parameter_count> &ranges) {
    for (std::size_t i = 0; i < state_tag.size(); ++i)
        if (bytes[i] != state_tag[i]) return std::nullopt;
    control_values values{};
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const auto low = bytes[state_tag.size() + 2 * i];
        const auto high = bytes[state_tag.size() + 2 * i + 1];
        values[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        if (values[i] < ranges[i].minimum || values[i] > ranges[i].minimum + ranges[i].steps) return std::nullopt;
    }
    return values;
}

} // namespace quenvale::vst3_plugin
