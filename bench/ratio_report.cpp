// SPDX-License-Identifier: MIT
#include "ratio_report.h"

#include <cstdio>
#include <ostream>

// Sends each batch of runs to the console reporter, then files the timings of registered
// benchmarks in the table, which Finalize prints last. A benchmark has to be registered here
// before it runs, because runs under an unknown name are left out of the table.
void ratio_report::expect(const std::string &name, const measurement &m) { registered_[name] = m; }

void ratio_report::ReportRuns(const std::vector<Run> &runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const auto found = registered_.find(run.run_name.function_name);
        if (run.run_type != Run::RT_Iteration || run.error_occurred || found == registered_.end()) continue;
        const measurement &m = found->second;
        // The accumulated time is in seconds over all iterations: 0.002 s in 10 iterations of 4096
        // frames is 200000 ns per pass, or about 48.8 ns per frame.
        table_.record(m, run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / m.frames);
    }
}

void ratio_report::Finalize() {
    GetOutputStream().flush();
    table_.print(stdout);
}
