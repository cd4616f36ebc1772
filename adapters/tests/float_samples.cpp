// SPDX-License-Identifier: MIT
#include "float_samples.h"

#include "test_host.h"

#include <gtest/gtest.h>

#include <cmath>

// Takes 16-bit stereo to the plug-ins' float format and back, and renders the yardstick through a
// test_host constructed for each call.
std::vector<int16_t> core_render(const parameter_values &p, const std::vector<int16_t> &samples) {
    test_host host;
    host.set(p);
    return host.render(samples);
}

stereo_floats to_floats(const std::vector<int16_t> &samples) {
    stereo_floats floats;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        floats.left.push_back(static_cast<float>(samples[i]) / 32768.0f);
        floats.right.push_back(static_cast<float>(samples[i + 1]) / 32768.0f);
    }
    return floats;
}

namespace {

// Multiplying by 32768, a power of two, adds no rounding of its own, so the check can be exact:
// 0.5 gives 16384, while 1.0 gives 32768, one past the range, and fails. The 0 returned then keeps
// the remaining samples in their places.
int16_t exact_sample(float value) {
    const float scaled = value * 32768.0f;
    const bool exact =
        std::isfinite(scaled) && scaled == std::trunc(scaled) && scaled >= -32768.0f && scaled <= 32767.0f;
    if (!exact) {
        ADD_FAILURE() << "output " << value << " is not a 16-bit sample / 32768";
        return 0;
    }
    return static_cast<int16_t>(scaled);
}

} // namespace

std::vector<int16_t> to_interleaved(const stereo_floats &floats) {
    std::vector<int16_t> samples;
    for (std::size_t i = 0; i < floats.left.size(); ++i) {
        samples.push_back(exact_sample(floats.left[i]));
        samples.push_back(exact_sample(floats.right[i]));
    }
    return samples;
}
