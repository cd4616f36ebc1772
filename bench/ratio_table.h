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
    // The table as text, for the terminal.
    void print(std::FILE *out) const;
    // The same table in Markdown, for the figures file that the docs link to.
    void print_markdown(std::FILE *out) const;

private:
    struct row;
    template <typename Format>
    void print_rows(std::FILE *out, Format format) const;
    double ns_per_frame(subject what, int32_t frames, int32_t delay) const;

    std::map<std::tuple<subject, int32_t, int32_t>, double> fastest_;
};
