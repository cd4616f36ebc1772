// SPDX-License-Identifier: MIT
// Short blocks: one call of F frames, for every F from 1 to 128, each call at
// a random ring position and with the ring's end inside it, against the bound that rules out a cliff: 40 ns
// plus 1.25 times F times the steady cost per frame at that delay (a block
// of every_delay_frames frames), at every delay, each call's time the
// fastest of several sweeps over all delays. Prints, per group of
// delays, the call furthest above its bound relative to it; with
// --figures=PATH appends that table to PATH.
#include "figures_file.h"
#include "quenvale.h"
#include "record_with_lines.h"
#include "workload.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t longest_short_block = 128;
constexpr double bound_fixed_ns = 40.0;
constexpr double bound_per_frame_factor = 1.25;
constexpr int batches = 7;
constexpr int sweeps = 3;

// A record whose read positions move to a random slot before every call.
struct short_calls {
    explicit short_calls(int16_t delay) : block(2 * every_delay_frames), lines({delay, 3, 20, 64, 53}) {
        std::mt19937 rng(54321);
        std::uniform_int_distribution<int> sample(-32768, 32767), slot(0, PLUGIN_RING_SIZE - 1);
        for (auto &s : block) s = static_cast<int16_t>(sample(rng));
        for (auto *line : {&lines.left_line(), &lines.right_line()})
            for (auto &s : *line) s = static_cast<int16_t>(sample(rng));
        for (auto &p : positions) p = static_cast<int16_t>(slot(rng));
    }

    // Nanoseconds per call of `frames` frames: the fastest of several
    // batches. At random positions, or with both lines' ends inside the block.
    double ns_per_call(int32_t frames, int calls, bool across_the_end = false) {
        const auto end = static_cast<int16_t>(PLUGIN_RING_SIZE - std::max(1, frames / 2));
        double fastest = 1e30;
        for (int b = 0; b <= batches; ++b) {
            const auto start = std::chrono::steady_clock::now();
            for (int c = 0; c < calls; ++c) {
                lines.left_line()[0] = across_the_end ? end : positions[c % positions.size()];
                lines.right_line()[0] = across_the_end ? end : positions[(c + 1) % positions.size()];
                plugin_render(lines.record(), block.data(), frames, 0, 2, 16);
            }
            const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            if (b > 0) fastest = std::min(fastest, took.count() / calls); // the first batch warms up
        }
        return fastest;
    }

    std::vector<int16_t> block;
    quenvale::record_with_lines lines;
    std::array<int16_t, 61> positions{};
};

struct worst_call {
    int16_t delay;
    double steady_ns_per_frame;
    int32_t frames;
    double call_ns, bound_ns;
};

// Nanoseconds of one call of each length 1 to longest_short_block (index
// frames - 1), the slower of random positions and the ring's end inside,
// and the steady cost per frame, at one delay.
struct delay_timings {
    double steady_ns_per_frame;
    std::array<double, longest_short_block> call_ns;
};

delay_timings time_calls(int16_t delay) {
    short_calls calls(delay);
    delay_timings t{calls.ns_per_call(every_delay_frames, 40) / every_delay_frames, {}};
    for (int32_t frames = 1; frames <= longest_short_block; ++frames)
        t.call_ns[frames - 1] = std::max(calls.ns_per_call(frames, 400), calls.ns_per_call(frames, 400, true));
    return t;
}

worst_call worst_of(int16_t delay, const delay_timings &t) {
    worst_call worst{delay, t.steady_ns_per_frame, 0, 0.0, 1.0};
    for (int32_t frames = 1; frames <= longest_short_block; ++frames) {
        const double ns = t.call_ns[frames - 1];
        const double bound = bound_fixed_ns + bound_per_frame_factor * frames * worst.steady_ns_per_frame;
        if (worst.frames == 0 || ns / bound > worst.call_ns / worst.bound_ns) {
            worst.frames = frames;
            worst.call_ns = ns;
            worst.bound_ns = bound;
        }
    }
    return worst;
}

// Groups of delays as the paths divide them on one target or another; each
// row of the table is the worst call of its group.
constexpr int16_t group_starts[] = {1, 8, 16, 32, 48, 64};

void print(std::FILE *out, const std::vector<worst_call> &every_delay) {
    std::fprintf(out, "| delays | worst at delay | steady ns/frame | worst F | call ns | bound ns | call / bound |\n"
                      "|-------:|---------------:|----------------:|--------:|--------:|---------:|--------------|\n");
    for (std::size_t g = 0; g < std::size(group_starts); ++g) {
        const int16_t first = group_starts[g];
        const int16_t last =
            g + 1 < std::size(group_starts) ? static_cast<int16_t>(group_starts[g + 1] - 1) : every_delay.back().delay;
        const worst_call *w = nullptr;
        for (const worst_call &row : every_delay)
            if (row.delay >= first && row.delay <= last &&
                (w == nullptr || row.call_ns / row.bound_ns > w->call_ns / w->bound_ns))
                w = &row;
        std::fprintf(out, "| %d-%d | %d | %.3f | %d | %.1f | %.1f | %.2f (<= 1: %s) |\n", first, last, w->delay,
                     w->steady_ns_per_frame, w->frames, w->call_ns, w->bound_ns, w->call_ns / w->bound_ns,
                     w->call_ns <= w->bound_ns ? "met" : "MISSED");
    }
}

} // namespace

int main(int argc, char **argv) {
    const std::string figures = figures_option_only(argc, argv);
    std::array<int16_t, PLUGIN_PARAM_COUNT> mins{}, maxs{};
    plugin_minmax(mins.data(), maxs.data());
    // Every cell the fastest of several sweeps over all delays, so that a
    // moment of interference does not stand as a call's cost.
    std::vector<delay_timings> fastest;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (int delay = mins[PLUGIN_PARAM_DELAY]; delay <= maxs[PLUGIN_PARAM_DELAY]; ++delay) {
            const delay_timings t = time_calls(static_cast<int16_t>(delay));
            const auto k = static_cast<std::size_t>(delay - mins[PLUGIN_PARAM_DELAY]);
            if (sweep == 0) {
                fastest.push_back(t);
                continue;
            }
            fastest[k].steady_ns_per_frame = std::min(fastest[k].steady_ns_per_frame, t.steady_ns_per_frame);
            for (std::size_t f = 0; f < t.call_ns.size(); ++f)
                fastest[k].call_ns[f] = std::min(fastest[k].call_ns[f], t.call_ns[f]);
        }
    }
    std::vector<worst_call> rows;
    for (std::size_t k = 0; k < fastest.size(); ++k)
        rows.push_back(worst_of(static_cast<int16_t>(mins[PLUGIN_PARAM_DELAY] + static_cast<int>(k)), fastest[k]));
    std::printf("One call of 1 to %d frames at random ring positions, against 40 ns + 1.25 x frames x the\n"
                "steady ns per frame at %d frames; at every delay, and per group of delays the call furthest\n"
                "above its bound:\n\n",
                longest_short_block, every_delay_frames);
    print(stdout, rows);
    if (figures.empty()) return 0;
    std::FILE *out = std::fopen(figures.c_str(), "a");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write the figures to %s: %s\n", figures.c_str(), std::strerror(errno));
        return 1;
    }
    print(out, rows);
    return std::fclose(out) == 0 ? 0 : 1;
}
