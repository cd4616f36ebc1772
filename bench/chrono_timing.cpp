// SPDX-License-Identifier: MIT
// The benchmark's timings with std::chrono alone, for builds without Google
// Benchmark (the 32-bit Windows build under Wine). Each measurement doubles
// its batch of passes until one batch takes a twentieth of a second, then
// times three batches and keeps the fastest. --figures=PATH appends the
// table to PATH in Markdown.
#include "figures_file.h"
#include "ratio_table.h"
#include "workload.h"

#include <chrono>
#include <cstdio>

namespace {

using clock_type = std::chrono::steady_clock;

double seconds(workload &w, long passes) {
    const auto start = clock_type::now();
    for (long i = 0; i < passes; ++i) w.run();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

double ns_per_frame(const measurement &m) {
    workload w(m);
    long passes = 1;
    while (seconds(w, passes) < 0.05) passes *= 2;
    double best = seconds(w, passes);
    for (int repeat = 1; repeat < 3; ++repeat) {
        const double t = seconds(w, passes);
        if (t < best) best = t;
    }
    return best * 1e9 / static_cast<double>(passes) / m.frames;
}

} // namespace

int main(int argc, char **argv) {
    const std::string figures = figures_option_only(argc, argv);
    ratio_table table;
    for (const int32_t frames : block_frames) {
        const measurement pass{subject::in_place_pass, frames, 0};
        table.record(pass, ns_per_frame(pass));
        for (const int16_t delay : delays) {
            for (const subject what : {subject::render, subject::frame_by_frame}) {
                const measurement m{what, frames, delay};
                table.record(m, ns_per_frame(m));
            }
        }
        std::fprintf(stderr, "measured blocks of %d frames\n", frames);
    }
    table.print(stdout);
    return write_figures(table, figures) ? 0 : 1;
}
