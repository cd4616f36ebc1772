// SPDX-License-Identifier: MIT
// The plug-ins' run() per frame next to the core's plugin_render per frame,
// on the same blocks, loaded as hosts load them, in two layouts:
//   in place  one buffer per channel, input and output alike, the same
//             buffers on every call;
//   host      separate input and output buffers, a fresh set for each of
//             four periods in turn, as JACK and PipeWire hand them out (the
//             core, which renders in place, takes four blocks in turn).
// Writes a table of the times and ratios to the file named by --table=FILE.
//
// Usage: quenvale_adapter_bench [--table=FILE] [Google Benchmark options]
#include "quenvale.h"
#include "parameter_table.h"
#include "record_with_lines.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int delays[] = {1, 9, 16, 17, 31, 32, 90};
constexpr int block_sizes[] = {64, 256, 1024, 4096};
// The plug-ins are held to 1.5 times the core from this block size on.
constexpr int target_from_frames = 256;
constexpr double target_ratio = 1.5;

enum layout : int { in_place, host };
constexpr layout layouts[] = {in_place, host};
constexpr const char *layout_names[] = {"in place", "host"};
constexpr std::size_t periods = 4;

quenvale::parameter_values params_at(int delay) {
    quenvale::parameter_values params = quenvale::default_parameters();
    params[PLUGIN_PARAM_DELAY] = static_cast<int16_t>(delay);
    return params;
}

std::vector<int16_t> noise(std::size_t samples, uint32_t seed) {
    std::mt19937 random(seed);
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
    const std::size_t count = state.range(2) == host ? periods : 1;
    quenvale::record_with_lines lines(params_at(static_cast<int>(state.range(0))));
    std::vector<std::vector<int16_t>> blocks;
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(noise(2 * static_cast<std::size_t>(frames), 7 + i));
    std::size_t period = 0;
    for (auto _ : state) {
        int16_t *block = blocks[period].data();
        plugin_render(lines.record(), block, frames, 0, 2, 16);
        benchmark::DoNotOptimize(block);
        period = period + 1 == count ? 0 : period + 1;
    }
    per_frame(state, frames);
}

// A channel's buffer as a host allocates it: a cache line aligned, apart.
struct channel {
    std::vector<float> storage;
    float *data;
    explicit channel(std::size_t frames) : storage(frames + 16), data(storage.data()) {
        while (reinterpret_cast<std::uintptr_t>(data) % 64 != 0) ++data;
    }
};

// One period's ports: the inputs hold full-scale noise as floats.
struct period_ports {
    channel in_left, in_right, out_left, out_right;
    period_ports(std::size_t frames, uint32_t seed)
        : in_left(frames), in_right(frames), out_left(frames), out_right(frames) {
        const std::vector<int16_t> samples = noise(2 * frames, seed);
        for (std::size_t i = 0; i < frames; ++i) {
            in_left.data[i] = samples[2 * i] / 32768.0f;
            in_right.data[i] = samples[2 * i + 1] / 32768.0f;
        }
    }
};

// Connects the controls, then times run(): in place on one period's input
// buffers, or for the host layout each call on the next period's separate
// input and output buffers, connected before the call as a host does when
// its buffers move. The LV2 and LADSPA descriptors name these members alike.
template <typename descriptor_type, typename handle_type>
void time_run(benchmark::State &state, const descriptor_type *descriptor, handle_type handle,
              std::vector<float> &controls) {
    const auto frames = static_cast<uint32_t>(state.range(1));
    const bool separate = state.range(2) == host;
    for (uint32_t i = 0; i < controls.size(); ++i) descriptor->connect_port(handle, i, &controls[i]);
    std::vector<period_ports> ports;
    for (std::size_t i = 0; i < (separate ? periods : 1); ++i) ports.emplace_back(frames, 7 + static_cast<uint32_t>(i));
    const auto first = static_cast<uint32_t>(controls.size());
    const auto connect = [&](period_ports &p) {
        descriptor->connect_port(handle, first, p.in_left.data);
        descriptor->connect_port(handle, first + 1, p.in_right.data);
        descriptor->connect_port(handle, first + 2, separate ? p.out_left.data : p.in_left.data);
        descriptor->connect_port(handle, first + 3, separate ? p.out_right.data : p.in_right.data);
    };
    connect(ports[0]);
    descriptor->activate(handle);
    std::size_t period = 0;
    for (auto _ : state) {
        if (separate) connect(ports[period]);
        descriptor->run(handle, frames);
        benchmark::DoNotOptimize(ports[period].out_left.data);
        period = period + 1 == ports.size() ? 0 : period + 1;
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
    time_run(state, descriptor, handle, controls);
}

void ladspa(benchmark::State &state) {
    const auto entry =
        reinterpret_cast<LADSPA_Descriptor_Function>(symbol(QUENVALE_LADSPA_OBJECT, "ladspa_descriptor"));
    const LADSPA_Descriptor *descriptor = entry(0);
    LADSPA_Handle handle = descriptor->instantiate(descriptor, 48000);
    std::vector<float> controls;
    for (const int16_t value : params_at(static_cast<int>(state.range(0)))) controls.push_back(value);
    time_run(state, descriptor, handle, controls);
}

// Each layout, block size and delay times the three side by side, so that
// what else the machine is doing weighs on all three alike.
void register_benchmarks() {
    using timing = void (*)(benchmark::State &);
    const std::pair<const char *, timing> timed[] = {{"core", core}, {"lv2", lv2}, {"ladspa", ladspa}};
    for (const layout l : layouts)
        for (const int frames : block_sizes)
            for (const int delay : delays)
                for (const auto &[name, function] : timed)
                    benchmark::RegisterBenchmark(name, function)
                        ->ArgNames({"delay", "frames", "host_layout"})
                        ->Args({delay, frames, l});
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
    std::fprintf(file, "| layout | frames | delay | core ns/frame | LV2 ns/frame | LADSPA ns/frame | LV2 / core | "
                       "LADSPA / core |\n"
                       "|--------|-------:|------:|--------------:|-------------:|----------------:|-----------:|----"
                       "----------:|\n");
    std::array<double, 2> worst_lv2{}, worst_ladspa{};
    bool complete = true;
    for (const layout l : layouts)
        for (const int frames : block_sizes)
            for (const int delay : delays) {
                const std::string args = "/delay:" + std::to_string(delay) + "/frames:" + std::to_string(frames) +
                                         "/host_layout:" + std::to_string(l);
                const auto at = [&](const char *name) {
                    const auto found = ns.find(name + args);
                    if (found != ns.end()) return found->second;
                    complete = false;
                    return 0.0;
                };
                const double c = at("core"), v = at("lv2"), d = at("ladspa");
                if (c <= 0 || v <= 0 || d <= 0) continue;
                std::fprintf(file, "| %-8s | %6d | %5d | %13.3f | %12.3f | %15.3f | %9.2fx | %12.2fx |\n",
                             layout_names[l], frames, delay, c, v, d, v / c, d / c);
                if (frames >= target_from_frames) {
                    worst_lv2[l] = std::max(worst_lv2[l], v / c);
                    worst_ladspa[l] = std::max(worst_ladspa[l], d / c);
                }
            }
    std::fprintf(file, "\nWorst ratio to the core at %d frames and above (target: at most %.1fx)%s:\n\n",
                 target_from_frames, target_ratio, complete ? "" : ", over the rows timed");
    for (const layout l : layouts)
        std::fprintf(file, "- %s: LV2 %.2fx (%s), LADSPA %.2fx (%s)\n", layout_names[l], worst_lv2[l],
                     worst_lv2[l] <= target_ratio ? "met" : "not met", worst_ladspa[l],
                     worst_ladspa[l] <= target_ratio ? "met" : "not met");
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
