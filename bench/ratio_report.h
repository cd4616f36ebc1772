// SPDX-License-Identifier: MIT
// Google Benchmark's console output, followed by the table of ratios.
#pragma once

#include "ratio_table.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class ratio_report : public benchmark::ConsoleReporter {
public:
    // Remembers what the benchmark registered under `name` measures.
    void expect(const std::string &name, const measurement &m);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    const ratio_table &table() const { return table_; }

private:
    std::map<std::string, measurement> registered_;
    ratio_table table_;
};
