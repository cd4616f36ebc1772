// SPDX-License-Identifier: MIT
#include "stereo_signal.h"

// Xorshift noise is scaled by a loudness that changes every 32 frames, with the seed choosing both
// the noise and the starting loudness.
std::vector<int16_t> stereo_signal(std::size_t frames, uint32_t seed) {
    // Loudness per stretch of 32 frames: full scale, quiet, near silent, silent.
    constexpr int32_t amplitudes[] = {32768, 3000, 40, 0};
    std::vector<int16_t> samples(2 * frames);
    // Seed 0 starts from state 1, because the shifts below would keep a zero state at zero.
    uint32_t state = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int32_t amplitude = amplitudes[(i / 64 + seed) % 4];
        const auto uniform = static_cast<int32_t>(state % 65536u) - 32768; // -32768..32767
        samples[i] = static_cast<int16_t>(uniform * amplitude / 32768);
    }
    if (frames > 1) {
        samples[0] = -32768;
        samples[3] = 32767;
    }
    return samples;
}
