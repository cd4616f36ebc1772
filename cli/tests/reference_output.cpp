// SPDX-License-Identifier: MIT
#include "reference_output.h"

#include "parameter_table.h"

// Produces the expected audio by calling the effect library directly, with defaults read from the
// command's own parameter table.
host_params default_params() {
    const auto &table = quenvale::parameter_table;
    return host_params{table[PLUGIN_PARAM_DELAY].default_value, table[PLUGIN_PARAM_THRESHOLD_GAIN].default_value,
                       table[PLUGIN_PARAM_REPLACEMENT_LEVEL].default_value, table[PLUGIN_PARAM_FEEDBACK].default_value,
                       table[PLUGIN_PARAM_OFFSET].default_value};
}

// A new host for each call keeps one render's state out of the next.
std::vector<int16_t> library_render(const std::vector<int16_t> &stereo, const host_params &params) {
    test_host host(params);
    return host.render(stereo);
}

// Samples {1, 2} become {1, 1, 2, 2}, interleaved as left and right.
std::vector<int16_t> duplicated(const std::vector<int16_t> &mono) {
    std::vector<int16_t> stereo;
    stereo.reserve(2 * mono.size());
    for (const int16_t sample : mono) stereo.insert(stereo.end(), {sample, sample});
    return stereo;
}
