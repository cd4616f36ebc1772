// SPDX-License-Identifier: MIT
// What the command's output must be: the library's own render of the same
// 16-bit stereo samples in one call, on freshly cleared lines.
#pragma once

#include "test_host.h"

#include <cstdint>
#include <vector>

host_params default_params();

std::vector<int16_t> library_render(const std::vector<int16_t> &stereo, const host_params &params = default_params());

// Mono samples as the command feeds them to the effect: each in both channels.
std::vector<int16_t> duplicated(const std::vector<int16_t> &mono);
