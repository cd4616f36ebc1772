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
// 1048576 frames; the pass target is judged at this block size alone.
constexpr int32_t pass_target_frames = 1 << 20;

const char *verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

void ratio_table::record(const measurement &m, double ns) {
    const auto key = std::make_tuple(m.what, m.frames, m.delay);
    // The first time for a key is taken as it is; later ones, such as repetitions, can only lower
    // it. 5.0, then 4.2, then 4.6 leaves 4.2.
    const auto previous = fastest_.find(key);
    fastest_[key] = previous == fastest_.end() ? ns : std::min(previous->second, ns);
}

double ratio_table::ns_per_frame(subject what, int32_t frames, int32_t delay) const {
    const auto found = fastest_.find(std::make_tuple(what, frames, delay));
    // Zero stands for "not measured". Callers must test for it before they divide by the result or
    // judge a ratio.
    return found == fastest_.end() ? 0.0 : found->second;
}

// One line of the table: the three timings and the two ratio cells.
struct ratio_table::row {
    int32_t frames, delay;
    double render, loop, pass;
    char loop_ratio[64], pass_ratio[64];
};

// Both table styles share this walk, so rows, ratios and verdicts agree between them; only
// `format` differs. It is called once per row.
template <typename Format>
void ratio_table::print_rows(std::FILE *out, Format format) const {
    std::set<std::pair<int32_t, int32_t>> cases; // (frames, delay) of every render measured
    // Rows come from the render timings alone: a loop or pass timing without a render of the same
    // size gets no row. The set orders rows by frames, then by delay.
    for (const auto &[key, ns] : fastest_)
        if (std::get<0>(key) == subject::render) cases.insert({std::get<1>(key), std::get<2>(key)});
    for (const auto &[frames, delay] : cases) {
        // The pass is looked up with delay 0, the key it is recorded under, so all delays of one
        // block size share a single pass timing. The ratio cells start as "-" and stay so when
        // their timing is absent.
        row r{frames,
              delay,
              ns_per_frame(subject::render, frames, delay),
              ns_per_frame(subject::frame_by_frame, frames, delay),
              ns_per_frame(subject::in_place_pass, frames, 0),
              "-",
              "-"};
        if (r.loop > 0) {
            const double target = delay >= long_delay ? loop_target_long_delay : loop_target_short_delay;
            // The verdict uses the unrounded ratio. At delay 16, a loop of 4.5 ns over a render of
            // 0.5 ns gives "9.0x (>= 8: met)", while a ratio of 7.96 prints as 8.0x and still
            // counts as MISSED.
            std::snprintf(r.loop_ratio, sizeof r.loop_ratio, "%.1fx (>= %.0f: %s)", r.loop / r.render, target,
                          verdict(r.loop / r.render >= target));
        }
        if (r.pass > 0) {
            // Here a smaller ratio is better, hence <= where the loop ratio has >=. Rows outside
            // the target's conditions show the bare ratio without a verdict.
            if (delay >= long_delay && frames == pass_target_frames)
                std::snprintf(r.pass_ratio, sizeof r.pass_ratio, "%.1fx (<= %.0f: %s)", r.render / r.pass, pass_target,
                              verdict(r.render / r.pass <= pass_target));
            else
                std::snprintf(r.pass_ratio, sizeof r.pass_ratio, "%.1fx", r.render / r.pass);
        }
        format(out, r);
    }
    std::fflush(out);
}

void ratio_table::print(std::FILE *out) const {
    std::fprintf(out, "\nns per frame, and ratios within this run (loop = plain frame-by-frame render at -O3,\n"
                      "pass = one in-place pass over the block)\n\n");
    std::fprintf(out, "%9s %6s %9s %9s %9s   %-24s %-24s\n", "frames", "delay", "render", "loop", "pass", "loop/render",
                 "render/pass");
    print_rows(out, [](std::FILE *to, const row &r) {
        std::fprintf(to, "%9d %6d %9.3f %9.3f %9.3f   %-24s %-24s\n", r.frames, r.delay, r.render, r.loop, r.pass,
                     r.loop_ratio, r.pass_ratio);
    });
}

void ratio_table::print_markdown(std::FILE *out) const {
    std::fprintf(out, "| frames | delay | render ns | loop ns | pass ns | loop / render | render / pass |\n"
                      "|-------:|------:|----------:|--------:|--------:|---------------|---------------|\n");
    print_rows(out, [](std::FILE *to, const row &r) {
        // A subject that was not measured (a filtered run) shows as "-".
        char loop[32] = "-", pass[32] = "-";
        // Formatted to text first because the cell has to hold either a number or the dash; the
        // terminal table prints 0.000 instead.
        if (r.loop > 0) std::snprintf(loop, sizeof loop, "%.3f", r.loop);
        if (r.pass > 0) std::snprintf(pass, sizeof pass, "%.3f", r.pass);
        std::fprintf(to, "| %d | %d | %.3f | %s | %s | %s | %s |\n", r.frames, r.delay, r.render, loop, pass,
                     r.loop_ratio, r.pass_ratio);
    });
}
