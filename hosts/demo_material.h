// SPDX-License-Identifier: MIT
// Built-in material for the demo: the same few seconds on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace quenvale {

inline constexpr int demo_sample_rate = 44100;

// Interleaved 16-bit stereo: plucked tones that decay, alternating between the
// channels, over a quiet sine that sweeps slowly upwards.
std::vector<int16_t> demo_material();

} // namespace quenvale
