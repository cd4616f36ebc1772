// SPDX-License-Identifier: MIT
// Nanoseconds per frame of plugin_render at several delays and block sizes,
// next to the plain frame-by-frame loop and one in-place pass over the same
// block, all in one run; the ratios are printed at the end, and with
// --figures=PATH appended to PATH in Markdown.
#include "figures_file.h"
#include "ratio_report.h"
#include "workload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

void measure(benchmark::State &state, measurement m) {
    workload w(m);
    for (auto _ : state) {
        w.run();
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
    const std::string figures = take_figures_option(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_report report;
    const auto enlist_delay = [&report](int32_t frames, int32_t delay) {
        const std::string at = "/frames:" + std::to_string(frames) + "/delay:" + std::to_string(delay);
        enlist(report, "render" + at, {subject::render, frames, delay});
        enlist(report, "frame_by_frame" + at, {subject::frame_by_frame, frames, delay});
    };
    for (const int32_t frames : block_frames) {
        enlist(report, "in_place_pass/frames:" + std::to_string(frames), {subject::in_place_pass, frames, 0});
        for (const int16_t delay : delays) enlist_delay(frames, delay);
        if (frames != every_delay_frames) continue;
        for (int32_t delay = 1; delay <= 90; ++delay)
            if (std::find(std::begin(delays), std::end(delays), delay) == std::end(delays)) enlist_delay(frames, delay);
    }
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return write_figures(report.table(), figures) ? 0 : 1;
}
