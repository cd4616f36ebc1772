// SPDX-License-Identifier: MIT
// Nanoseconds per frame of plugin_render at several delays and block sizes,
// next to the plain frame-by-frame loop and one in-place pass over the same
// block, all in one run; the ratios are printed at the end.
//
// The input is full-scale white noise and every iteration renders the block
// left by the one before, as a host rendering a stream does.
#include "frame_by_frame_render.h"
#include "quenvale.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t block_frames[] = {64, 1024, 4096, 1 << 20};
constexpr int16_t delays[] = {1, 2, 4, 7, 8, 15, 16, 17, 90};

// A record with noisy lines at different positions and typical parameters.
struct workload {
    workload(int32_t frames, int16_t delay)
        : block(2 * static_cast<std::size_t>(frames)), left(PLUGIN_LINE_LENGTH), right(PLUGIN_LINE_LENGTH),
          params{delay, 3, 20, 64, 53} {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> sample(-32768, 32767);
        for (auto *buffer : {&block, &left, &right})
            for (auto &s : *buffer) s = static_cast<int16_t>(sample(rng));
        left[0] = 17;
        right[0] = 2950;
        record.params = params.data();
        record.left_line = left.data();
        record.right_line = right.data();
    }

    std::vector<int16_t> block, left, right;
    std::array<int16_t, PLUGIN_PARAM_COUNT> params;
    plugin_record record{};
};

void measure(benchmark::State &state, measurement m) {
    workload w(m.frames, static_cast<int16_t>(m.delay == 0 ? 1 : m.delay));
    for (auto _ : state) {
        switch (m.what) {
        case subject::render: plugin_render(&w.record, w.block.data(), m.frames, 0, 2, 16); break;
        case subject::frame_by_frame: frame_by_frame_render(w.record, w.block.data(), m.frames); break;
        case subject::in_place_pass: add_in_place(w.block.data(), w.block.size(), 900); break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * m.frames);
}

void enlist(ratio_report &report, const std::string &name, const measurement &m) {
    report.expect(name, m);
    benchmark::RegisterBenchmark(name.c_str(), measure, m);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_report report;
    for (const int32_t frames : block_frames) {
        const std::string size = "/frames:" + std::to_string(frames);
        enlist(report, "in_place_pass" + size, {subject::in_place_pass, frames, 0});
        for (const int16_t delay : delays) {
            const std::string at = size + "/delay:" + std::to_string(delay);
            enlist(report, "render" + at, {subject::render, frames, delay});
            enlist(report, "frame_by_frame" + at, {subject::frame_by_frame, frames, delay});
        }
    }
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
