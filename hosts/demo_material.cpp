// SPDX-License-Identifier: MIT
#include "demo_material.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quenvale {
namespace {

constexpr double seconds = 4.0;
constexpr double note_spacing = 0.5; // seconds between plucks
constexpr double note_hz[] = {220.0, 261.63, 329.63, 440.0, 392.0, 329.63, 293.66, 246.94};
constexpr double pluck_level = 0.55; // of full scale
constexpr double pluck_decay = 4.5;  // per second
constexpr double sweep_level = 0.12;
constexpr double sweep_low_hz = 60.0, sweep_high_hz = 1200.0;

// A plucked string: a few harmonics, the higher ones dying sooner, with a
// short attack so the onset does not click.
double pluck(double hz, double t) {
    if (t < 0) return 0;
    double sum = 0;
    for (int harmonic = 1; harmonic <= 5; ++harmonic)
        sum += std::sin(2 * std::numbers::pi * hz * harmonic * t) * std::exp(-pluck_decay * harmonic * t) / harmonic;
    return sum * std::min(1.0, t / 0.002);
}

// Exponential sweep: the phase is the integral of the rising frequency.
double sweep(double t) {
    const double rate = std::log(sweep_high_hz / sweep_low_hz) / seconds;
    return std::sin(2 * std::numbers::pi * sweep_low_hz * (std::exp(rate * t) - 1) / rate);
}

int16_t to_sample(double value) { return static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767)); }

} // namespace

std::vector<int16_t> demo_material() {
    const auto frames = static_cast<std::size_t>(seconds * demo_sample_rate);
    const std::size_t notes = std::size(note_hz);
    std::vector<int16_t> stereo(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / demo_sample_rate;
        double channel[2] = {0, 0};
        for (std::size_t note = 0; note < notes; ++note) {
            const double tone = pluck(note_hz[note], t - static_cast<double>(note) * note_spacing);
            // Each pluck sits mostly in one channel, alternating.
            channel[note % 2] += 0.8 * tone;
            channel[1 - note % 2] += 0.3 * tone;
        }
        const double bed = sweep_level * sweep(t);
        stereo[2 * i] = to_sample(pluck_level * channel[0] + bed);
        stereo[2 * i + 1] = to_sample(pluck_level * channel[1] + bed);
    }
    return stereo;
}

} // namespace quenvale
