// SPDX-License-Identifier: MIT
// Random audio, delay lines and parameters for tests that compare renders.
// Plain data only, so that white-box tests, the fuzzer and the benchmark can
// use it without the test host.
#pragma once

#include "parameter_values.h"
#include "quenvale.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

using sample_block = std::vector<int16_t>;
using quenvale::parameter_ranges;
using quenvale::parameter_values;

// A value in lo..hi, both included.
int16_t uniform(std::mt19937 &rng, int lo, int hi);

// `n` samples of full-range white noise.
sample_block noise(std::mt19937 &rng, std::size_t n);

// `n` samples of one of several characters: loud noise decides replacements
// almost at random, quiet material against small gains makes each decision
// hang on the ones before it, and sparse, constant and extreme blocks hit
// zero and the wrap-around edges.
sample_block material(std::mt19937 &rng, std::size_t n);

// A read position anywhere, or within one block of the ring's end.
int16_t random_position(std::mt19937 &rng);

// A whole delay line: material in its ring, a random_position in element 0.
sample_block random_line(std::mt19937 &rng);

// Parameters in their ranges at `delay`; half the time the threshold gain is
// one of the five smallest, so that quiet material is replaced often.
parameter_values random_params(std::mt19937 &rng, const parameter_ranges &ranges, int16_t delay);
// The same at a delay drawn from its range.
parameter_values random_params(std::mt19937 &rng, const parameter_ranges &ranges);
