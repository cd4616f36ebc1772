// SPDX-License-Identifier: MIT
// A repeatable interleaved 16-bit stereo test signal that exercises the
// effect: loud and quiet stretches, both extremes, silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<int16_t> stereo_signal(std::size_t frames, uint32_t seed);
