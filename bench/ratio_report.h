// SPDX-License-Identifier: MIT
// Console output of Google Benchmark followed by a table of nanoseconds per
// frame and the ratios between the render, the frame-by-frame loop and one
// in-place pass, measured in the same run, with the targets they must meet.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

enum class subject { render, frame_by_frame, in_place_pass };

// What one registered benchmark measures; delay is 0 for the in-place pass.
struct measurement {
    subject what;
    int32_t frames;
    int32_t delay;
};

class ratio_report : public benchmark::ConsoleReporter {
public:
    // Remembers what the benchmark registered under `name` measures.
    void expect(const std::string &name, const measurement &m);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    double ns_per_frame(subject what, int32_t frames, int32_t delay) const;

    std::map<std::string, measurement> registered_;
    // Fastest time per frame seen for (subject, frames, delay), over repetitions.
    std::map<std::tuple<subject, int32_t, int32_t>, double> fastest_;
};
