// SPDX-License-Identifier: MIT
// Random blocks and delay lines for tests that compare renders.
#pragma once

#include "host.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// `n` samples of full-range white noise.
std::vector<int16_t> noise(std::mt19937 &rng, std::size_t n);

// Both lines of `host` filled with noise, each with its own random read position.
void fill_lines(test_host &host, std::mt19937 &rng);
