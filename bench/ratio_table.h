// SPDX-License-Identifier: MIT
// Nanoseconds per frame of the render, the frame-by-frame loop and one
// in-place pass, and the table of their ratios with the targets they must meet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

enum class subject { render, frame_by_frame, in_place_pass };

// What one timing measures; delay is 0 for the in-place pass.
struct measurement {
    subject what;
    int32_t frames;
    int32_t delay;
};

class ratio_table {
public:
    // Keeps the fastest time per frame seen for each measurement.
    void record(const measurement &m, double ns_per_frame);
    void print(std::FILE *out) const;

private:
    double ns_per_frame(subject what, int32_t frames, int32_t delay) const;

    std::map<std::tuple<subject, int32_t, int32_t>, double> fastest_;
};
