// SPDX-License-Identifier: MIT
// The plug-ins' run() per frame next to the core's plugin_render per frame,
// on the same blocks, loaded as hosts load them. Writes a table of the times
// and ratios to the file named by --table=FILE.
//
// Usage: quenvale_adapter_bench [--table=FILE] [Google Benchmark options]
#include "quenvale.h"
#include "parameter_table.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int delays[] = {16, 90};
constexpr int block_sizes[] = {64, 256, 1024};

std::vector<int16_t> params_at(int delay) {
    std::vector<int16_t> params;
    params.reserve(quenvale::parameter_table.size());
    for (const auto &info : quenvale::parameter_table) params.push_back(info.default_value);
    params[PLUGIN_PARAM_DELAY] = static_cast<int16_t>(delay);
    return params;
}

std::vector<int16_t> noise(std::size_t samples) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<int16_t> out(samples);
    for (int16_t &s : out) s = static_cast<int16_t>(value(random));
    return out;
}

void *symbol(const char *library, const char *name) {
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    return dlsym(handle, name);
}

void per_frame(benchmark::State &state, int64_t frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void core(benchmark::State &state) {
    const auto frames = static_cast<int32_t>(state.range(1));
    std::vector<int16_t> params = params_at(static_cast<int>(state.range(0)));
    std::vector<int16_t> left(PLUGIN_LINE_LENGTH), right(PLUGIN_LINE_LENGTH);
    plugin_record record{};
    record.params = params.data();
    record.left_line = left.data();
    record.right_line = right.data();
    std::vector<int16_t> block = noise(2 * static_cast<std::size_t>(frames));
    for (auto _ : state) {
        plugin_render(&record, block.data(), frames, 0, 2, 16);
        benchmark::DoNotOptimize(block.data());
    }
    per_frame(state, frames);
}

struct float_block {
    std::vector<float> left, right;
    explicit float_block(std::size_t frames) : left(frames), right(frames) {
        const std::vector<int16_t> samples = noise(2 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = samples[2 * i] / 32768.0f;
            right[i] = samples[2 * i + 1] / 32768.0f;
        }
    }
};

// Connects the controls and one stereo block, in place, then times run():
// the LV2 and LADSPA descriptors name these members alike.
template <typename descriptor_type, typename handle_type>
void time_run(benchmark::State &state, const descriptor_type *descriptor, handle_type handle,
              std::vector<float> &controls, uint32_t frames) {
    for (uint32_t i = 0; i < controls.size(); ++i) descriptor->connect_port(handle, i, &controls[i]);
    float_block block(frames);
    const auto ports = static_cast<uint32_t>(controls.size());
    descriptor->connect_port(handle, ports, block.left.data());
    descriptor->connect_port(handle, ports + 1, block.right.data());
    descriptor->connect_port(handle, ports + 2, block.left.data());
    descriptor->connect_port(handle, ports + 3, block.right.data());
    descriptor->activate(handle);
    for (auto _ : state) {
        descriptor->run(handle, frames);
        benchmark::DoNotOptimize(block.left.data());
    }
    descriptor->cleanup(handle);
    per_frame(state, frames);
}

void lv2(benchmark::State &state) {
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(symbol(QUENVALE_LV2_OBJECT, "lv2_descriptor"));
    const LV2_Descriptor *descriptor = entry(0);
    const LV2_Feature *const no_features[] = {nullptr};
    LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, QUENVALE_LV2_BUNDLE "/", no_features);
    std::vector<float> controls;
    for (const int16_t value : params_at(static_cast<int>(state.range(0)))) controls.push_back(value);
    controls.push_back(1.0f); // enabled
    time_run(state, descriptor, handle, controls, static_cast<uint32_t>(state.range(1)));
}

void ladspa(benchmark::State &state) {
    const auto entry =
        reinterpret_cast<LADSPA_Descriptor_Function>(symbol(QUENVALE_LADSPA_OBJECT, "ladspa_descriptor"));
    const LADSPA_Descriptor *descriptor = entry(0);
    LADSPA_Handle handle = descriptor->instantiate(descriptor, 48000);
    std::vector<float> controls;
    for (const int16_t value : params_at(static_cast<int>(state.range(0)))) controls.push_back(value);
    time_run(state, descriptor, handle, controls, static_cast<uint32_t>(state.range(1)));
}

// Each block size and delay times the three side by side, so that what else
// the machine is doing weighs on all three alike.
void register_benchmarks() {
    using timing = void (*)(benchmark::State &);
    const std::pair<const char *, timing> timed[] = {{"core", core}, {"lv2", lv2}, {"ladspa", ladspa}};
    for (const int frames : block_sizes)
        for (const int delay : delays)
            for (const auto &[name, function] : timed)
                benchmark::RegisterBenchmark(name, function)->ArgNames({"delay", "frames"})->Args({delay, frames});
}

// Keeps each benchmark's fastest repetition, in ns per frame, for the table:
// on a shared machine the fastest is the one least disturbed.
class table_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns_per_frame;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.str();
            const double value = run.counters.at("ns_per_frame");
            const auto known = ns_per_frame.find(name);
            if (known == ns_per_frame.end() || value < known->second) ns_per_frame[name] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool write_table(const std::string &path, const std::map<std::string, double> &ns) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file,
                 "| frames | delay | core ns/frame | LV2 ns/frame | LADSPA ns/frame | LV2 / core | LADSPA / core |\n"
                 "|-------:|------:|--------------:|-------------:|----------------:|-----------:|--------------:|\n");
    for (const int frames : block_sizes)
        for (const int delay : delays) {
            const std::string args = "/delay:" + std::to_string(delay) + "/frames:" + std::to_string(frames);
            const auto at = [&](const char *name) {
                const auto found = ns.find(name + args);
                return found == ns.end() ? 0.0 : found->second;
            };
            const double c = at("core"), l = at("lv2"), d = at("ladspa");
            std::fprintf(file, "| %6d | %5d | %13.3f | %12.3f | %15.3f | %9.2fx | %12.2fx |\n", frames, delay, c, l, d,
                         c > 0 ? l / c : 0.0, c > 0 ? d / c : 0.0);
        }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
    std::string table;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table=", 8) == 0)
            table = argv[i] + 8;
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    register_benchmarks();
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    table_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!table.empty() && !write_table(table, reporter.ns_per_frame)) {
        std::fprintf(stderr, "cannot write %s\n", table.c_str());
        return 1;
    }
    return 0;
}
