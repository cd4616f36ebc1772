// SPDX-License-Identifier: MIT
#include "ratio_table.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Slower loop over the render at delay >= 16, and below it.
constexpr double loop_target_long_delay = 8.0;
constexpr double loop_target_short_delay = 3.0;
// Render over one in-place pass, at delay >= 16 on the largest blocks.
constexpr double pass_target = 8.0;
constexpr int32_t long_delay = 16;
constexpr int32_t pass_target_frames = 1 << 20;

const char *verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

void ratio_table::record(const measurement &m, double ns) {
    const auto key = std::make_tuple(m.what, m.frames, m.delay);
    const auto previous = fastest_.find(key);
    fastest_[key] = previous == fastest_.end() ? ns : std::min(previous->second, ns);
}

double ratio_table::ns_per_frame(subject what, int32_t frames, int32_t delay) const {
    const auto found = fastest_.find(std::make_tuple(what, frames, delay));
    return found == fastest_.end() ? 0.0 : found->second;
}

void ratio_table::print(std::FILE *out) const {
    std::set<std::pair<int32_t, int32_t>> cases; // (frames, delay) of every render measured
    for (const auto &[key, ns] : fastest_)
        if (std::get<0>(key) == subject::render) cases.insert({std::get<1>(key), std::get<2>(key)});

    std::fprintf(out, "\nns per frame, and ratios within this run (loop = plain frame-by-frame render at -O3,\n"
                      "pass = one in-place pass over the block)\n\n");
    std::fprintf(out, "%9s %6s %9s %9s %9s   %-24s %-24s\n", "frames", "delay", "render", "loop", "pass",
                 "loop/render", "render/pass");
    for (const auto &[frames, delay] : cases) {
        const double render = ns_per_frame(subject::render, frames, delay);
        const double loop = ns_per_frame(subject::frame_by_frame, frames, delay);
        const double pass = ns_per_frame(subject::in_place_pass, frames, 0);
        char loop_ratio[64] = "-", pass_ratio[64] = "-";
        if (loop > 0) {
            const double target = delay >= long_delay ? loop_target_long_delay : loop_target_short_delay;
            std::snprintf(loop_ratio, sizeof loop_ratio, "%6.1fx (>= %.0f: %s)", loop / render, target,
                          verdict(loop / render >= target));
        }
        if (pass > 0) {
            if (delay >= long_delay && frames == pass_target_frames)
                std::snprintf(pass_ratio, sizeof pass_ratio, "%6.1fx (<= %.0f: %s)", render / pass, pass_target,
                              verdict(render / pass <= pass_target));
            else
                std::snprintf(pass_ratio, sizeof pass_ratio, "%6.1fx", render / pass);
        }
        std::fprintf(out, "%9d %6d %9.3f %9.3f %9.3f   %-24s %-24s\n", frames, delay, render, loop, pass, loop_ratio,
                     pass_ratio);
    }
    std::fflush(out);
}
