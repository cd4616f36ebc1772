// SPDX-License-Identifier: MIT
// The plug-ins' run() (VST3: process()) per frame next to the core's
// plugin_render per frame,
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
#include "vst3_interfaces.h"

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

// Times one effect through four entrances, the core called directly and the LV2, LADSPA and VST3
// plug-ins loaded with dlopen, and compares their cost per frame. register_benchmarks() crosses
// the layouts, block sizes and delays below, and a timing function reads its case back from
// state.range(): delay at 0, frames at 1, layout at 2. Setup and teardown stay outside the timed
// loops, and the result leaves as the counter ns_per_frame. table_reporter gathers that counter by
// benchmark name, and write_table() rebuilds the same names to find it, so registration and table
// must change together.
constexpr int delays[] = {1, 9, 16, 17, 31, 32, 90};
// The adapters' shared instance converts at most 1024 frames per core call, so 4096 frames cost it
// four calls where core() makes one.
constexpr int block_sizes[] = {64, 256, 1024, 4096};
// The plug-ins are held to 1.5 times the core from this block size on.
constexpr int target_from_frames = 256;
constexpr double target_ratio = 1.5;

// The values do three jobs: the third benchmark argument, the index into layout_names and the
// first index of the worst ratios. They must therefore stay 0 and 1, in the order of the names.
enum layout : int { in_place, host };
constexpr layout layouts[] = {in_place, host};
constexpr const char *layout_names[] = {"in place", "host"};
constexpr std::size_t periods = 4;

// Every parameter but the delay stays at its default, so rows of the table differ in nothing else
// that the effect is set to.
quenvale::parameter_values params_at(int delay) {
    quenvale::parameter_values params = quenvale::default_parameters();
    params[PLUGIN_PARAM_DELAY] = static_cast<int16_t>(delay);
    return params;
}

// The seed fixes the samples: core() and period_ports both use 7 + i for period i, so the core and
// the plug-ins start from the same noise.
std::vector<int16_t> noise(std::size_t samples, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<int16_t> out(samples);
    for (int16_t &s : out) s = static_cast<int16_t>(value(random));
    return out;
}

// RTLD_NOW resolves the library's functions here rather than at their first call, which would fall
// inside a timed loop. The handle stays open, since the returned pointer is of use only while the
// library is loaded; loading it again for the next benchmark just adds a reference.
void *symbol(const char *library, const char *name) {
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    return dlsym(handle, name);
}

// The counter is multiplied by the iterations, divided by the time and then inverted, which turns
// seconds per frame into nanoseconds. For example, 1000 iterations of 256 frames in 0.000512 s
// give 256e-9 * 1000 / 0.000512 = 0.5, inverted 2 ns per frame.
void per_frame(benchmark::State &state, int64_t frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline for the ratios. Rendering overwrites the block and nothing refills it, so when a
// block's turn comes again the core works on its own earlier output.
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
        // Steps through the blocks and wraps without a division: 0, 1, 2, 3, 0 with four blocks,
        // and a constant 0 with one.
        period = period + 1 == count ? 0 : period + 1;
    }
    per_frame(state, frames);
}

// A channel's buffer as a host allocates it: a cache line aligned, apart.
struct channel {
    std::vector<float> storage;
    // Points into the heap memory of `storage`, so it survives a move of the channel, as when a
    // vector of period_ports grows, but a copy would still point into the original.
    float *data;
    // The 16 spare floats are 64 bytes, one whole alignment step. Starting 16 bytes past a
    // boundary, `data` advances 12 floats, and at least `frames` floats remain behind it.
    // `storage` must be declared before `data`, whose initializer reads it.
    explicit channel(std::size_t frames) : storage(frames + 16), data(storage.data()) {
        while (reinterpret_cast<std::uintptr_t>(data) % 64 != 0) ++data;
    }
};

// One period's ports: the inputs hold full-scale noise as floats.
struct period_ports {
    channel in_left, in_right, out_left, out_right;
    period_ports(std::size_t frames, uint32_t seed)
        : in_left(frames), in_right(frames), out_left(frames), out_right(frames) {
        // Left and right samples alternate here as in the core's block, and the loop below splits
        // them into two channels.
        const std::vector<int16_t> samples = noise(2 * frames, seed);
        for (std::size_t i = 0; i < frames; ++i) {
            // Dividing by a power of two is exact in float, so no sample is altered: -32768
            // becomes -1.0 and 16384 becomes 0.5.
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
    // Ports are numbered from 0 with the controls first. The plug-in is handed the addresses of
    // the vector's elements, so `controls` must not grow or go away before cleanup().
    for (uint32_t i = 0; i < controls.size(); ++i) descriptor->connect_port(handle, i, &controls[i]);
    std::vector<period_ports> ports;
    for (std::size_t i = 0; i < (separate ? periods : 1); ++i) ports.emplace_back(frames, 7 + static_cast<uint32_t>(i));
    // The audio ports follow the last control in the order of the audio_port enum: input left,
    // input right, output left, output right. Taking the number from the size of `controls` lets
    // LV2 have one control more than LADSPA.
    const auto first = static_cast<uint32_t>(controls.size());
    const auto connect = [&](period_ports &p) {
        descriptor->connect_port(handle, first, p.in_left.data);
        descriptor->connect_port(handle, first + 1, p.in_right.data);
        // In place, the output ports get the input buffers, and out_left and out_right go
        // unconnected.
        descriptor->connect_port(handle, first + 2, separate ? p.out_left.data : p.in_left.data);
        descriptor->connect_port(handle, first + 3, separate ? p.out_right.data : p.in_right.data);
    };
    // The only connection made for the in place layout; the host layout repeats it before each
    // run.
    connect(ports[0]);
    // Activation comes after the ports are connected and before the first run; in the LADSPA
    // adapter it empties the delay lines.
    descriptor->activate(handle);
    std::size_t period = 0;
    for (auto _ : state) {
        // Inside the timed loop on purpose: moving the ports is part of what a period costs in
        // this layout.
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
    // LV2 ends the feature list with a null pointer, so this one is empty.
    const LV2_Feature *const no_features[] = {nullptr};
    LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, QUENVALE_LV2_BUNDLE "/", no_features);
    std::vector<float> controls;
    for (const int16_t value : params_at(static_cast<int>(state.range(0)))) controls.push_back(value);
    // Has to be pushed last, as a control's place in the vector is its port number.
    controls.push_back(1.0f); // enabled
    time_run(state, descriptor, handle, controls);
}

// Unlike lv2(), adds no control after the parameters, because this plug-in's audio ports start
// directly at PLUGIN_PARAM_COUNT.
void ladspa(benchmark::State &state) {
    const auto entry =
        reinterpret_cast<LADSPA_Descriptor_Function>(symbol(QUENVALE_LADSPA_OBJECT, "ladspa_descriptor"));
    const LADSPA_Descriptor *descriptor = entry(0);
    LADSPA_Handle handle = descriptor->instantiate(descriptor, 48000);
    std::vector<float> controls;
    for (const int16_t value : params_at(static_cast<int>(state.range(0)))) controls.push_back(value);
    time_run(state, descriptor, handle, controls);
}

// The VST3 component set up as a host sets it up, its controls sent once in
// an empty block; then process() on the same buffers as run() above.
void vst3(benchmark::State &state) {
    using namespace quenvale::vst3;
    const auto entry = reinterpret_cast<GetFactoryProc>(symbol(QUENVALE_VST3_OBJECT, "GetPluginFactory"));
    IPluginFactory *factory = entry();
    PClassInfo info{};
    // The first class the factory lists is the one measured; its cid is what createInstance()
    // needs.
    factory->getClassInfo(0, &info);
    void *obj = nullptr;
    if (factory->createInstance(info.cid, IComponent_iid.bytes, &obj) != kResultOk) throw std::runtime_error("VST3");
    auto *component = static_cast<IComponent *>(obj);
    component->initialize(nullptr);
    // `obj` is reused for each query, so its value must be cast to the interface just asked for
    // before the next query overwrites it. Each interface obtained is released separately at the
    // end.
    component->queryInterface(IAudioProcessor_iid.bytes, &obj);
    auto *processor = static_cast<IAudioProcessor *>(obj);
    component->queryInterface(IEditController_iid.bytes, &obj);
    auto *controller = static_cast<IEditController *>(obj);
    const auto frames = static_cast<int32>(state.range(1));
    const bool separate = state.range(2) == host;
    // The third member is the largest block the host promises to send, here exactly the size being
    // timed.
    ProcessSetup setup{kRealtime, kSample32, frames, 48000.0};
    // VST3 expects this order: the setup while the component is inactive, then activation, then
    // the start of processing.
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);

    // The controls, through a queue that holds one point each.
    struct control_queue final : IParamValueQueue {
        ParamID id = 0;
        ParamValue value = 0.0;
        tresult QUENVALE_VST3_API queryInterface(const TUID, void **) override { return kNoInterface; }
        // These objects live on the stack of vst3(), so the reference count is a constant and
        // release() destroys nothing.
        uint32 QUENVALE_VST3_API addRef() override { return 1; }
        uint32 QUENVALE_VST3_API release() override { return 1; }
        ParamID QUENVALE_VST3_API getParameterId() override { return id; }
        int32 QUENVALE_VST3_API getPointCount() override { return 1; }
        // The single point sits at offset 0, so the value holds from the start of the block.
        tresult QUENVALE_VST3_API getPoint(int32, int32 &offset, ParamValue &v) override {
            offset = 0;
            v = value;
            return kResultOk;
        }
        tresult QUENVALE_VST3_API addPoint(int32, ParamValue, int32 &) override { return kResultFalse; }
    };
    struct control_changes final : IParameterChanges {
        std::array<control_queue, PLUGIN_PARAM_COUNT> queues{};
        tresult QUENVALE_VST3_API queryInterface(const TUID, void **) override { return kNoInterface; }
        uint32 QUENVALE_VST3_API addRef() override { return 1; }
        uint32 QUENVALE_VST3_API release() override { return 1; }
        int32 QUENVALE_VST3_API getParameterCount() override { return PLUGIN_PARAM_COUNT; }
        IParamValueQueue *QUENVALE_VST3_API getParameterData(int32 i) override {
            return &queues[static_cast<std::size_t>(i)];
        }
        IParamValueQueue *QUENVALE_VST3_API addParameterData(const ParamID &, int32 &) override { return nullptr; }
    } changes;
    const quenvale::parameter_values params = params_at(static_cast<int>(state.range(0)));
    // A parameter's index is also its ID. Queues carry normalized values, so the controller
    // converts each plain value first.
    for (ParamID i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        changes.queues[i].id = i;
        changes.queues[i].value = controller->plainParamToNormalized(i, params[i]);
    }
    // Carries parameter changes but no audio. The blocks timed later carry no changes, so handling
    // them is not part of the measured time.
    ProcessData flush{};
    flush.symbolicSampleSize = kSample32;
    flush.inputParameterChanges = &changes;
    processor->process(flush);

    std::vector<period_ports> ports;
    for (std::size_t i = 0; i < (separate ? periods : 1); ++i) ports.emplace_back(frames, 7 + static_cast<uint32_t>(i));
    struct buses {
        std::array<float *, 2> in, out;
        AudioBusBuffers in_bus{}, out_bus{};
        ProcessData data{};
    };
    // Sized once and not grown afterwards: each element is about to hold pointers to its own
    // members, which a move to other memory would leave behind.
    std::vector<buses> blocks(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        period_ports &p = ports[i];
        buses &b = blocks[i];
        b.in = {p.in_left.data, p.in_right.data};
        // In place, the output array is a copy of the input's pointers, so both buses name the
        // same two buffers.
        b.out = separate ? std::array<float *, 2>{p.out_left.data, p.out_right.data} : b.in;
        b.in_bus.numChannels = b.out_bus.numChannels = 2;
        b.in_bus.channelBuffers32 = b.in.data();
        b.out_bus.channelBuffers32 = b.out.data();
        b.data.symbolicSampleSize = kSample32;
        b.data.numSamples = frames;
        b.data.numInputs = b.data.numOutputs = 1;
        b.data.inputs = &b.in_bus;
        b.data.outputs = &b.out_bus;
    }
    std::size_t period = 0;
    for (auto _ : state) {
        // No buffers are connected here as in time_run(): the addresses travel in the ProcessData
        // prepared above, and changing period means passing another one.
        processor->process(blocks[period].data);
        benchmark::DoNotOptimize(blocks[period].out[0]);
        period = period + 1 == blocks.size() ? 0 : period + 1;
    }
    // Undoes the setup in reverse, stopping, deactivating and terminating before the references
    // are given back.
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    controller->release();
    processor->release();
    component->release();
    factory->release();
    per_frame(state, frames);
}

// Each layout, block size and delay times the four side by side, so that
// what else the machine is doing weighs on all three alike.
void register_benchmarks() {
    using timing = void (*)(benchmark::State &);
    // The names are lookup keys too: write_table() asks for "core" and for the names in
    // plugin_columns.
    const std::pair<const char *, timing> timed[] = {{"core", core}, {"lv2", lv2}, {"ladspa", ladspa}, {"vst3", vst3}};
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
    // Keyed by the full benchmark name, such as "lv2/delay:9/frames:256/host_layout:1".
    std::map<std::string, double> ns_per_frame;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // Means, medians and other aggregates over repetitions are passed over; only measured
            // runs count.
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.str();
            const double value = run.counters.at("ns_per_frame");
            const auto known = ns_per_frame.find(name);
            if (known == ns_per_frame.end() || value < known->second) ns_per_frame[name] = value;
        }
        // The console output is still wanted, so the runs go on to the base class.
        ConsoleReporter::ReportRuns(runs);
    }
};

// The plug-ins' columns, in the table's order.
struct plugin_column {
    const char *benchmark;
    const char *label;
};
// The order matters beyond the layout of the table: write_table() takes columns 0 and 1 as LV2 and
// LADSPA and column 2 as VST3.
constexpr plugin_column plugin_columns[] = {{"lv2", "LV2"}, {"ladspa", "LADSPA"}, {"vst3", "VST3"}};
constexpr std::size_t plugin_count = std::size(plugin_columns);

// Writes one row for each case with all four times, then the worst ratios by layout. Returns false
// if the file cannot be opened or closed properly.
bool write_table(const std::string &path, const std::map<std::string, double> &ns) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::string header = "| layout | frames | delay | core ns/frame |";
    std::string rule = "|--------|-------:|------:|--------------:|";
    for (const plugin_column &p : plugin_columns) {
        header += std::string(" ") + p.label + " ns/frame |";
        rule += "------:|";
    }
    for (const plugin_column &p : plugin_columns) {
        header += std::string(" ") + p.label + " / core |";
        rule += "------:|";
    }
    std::fprintf(file, "%s\n%s\n", header.c_str(), rule.c_str());
    std::array<std::array<double, plugin_count>, 2> worst{};
    bool complete = true;
    for (const layout l : layouts)
        for (const int frames : block_sizes)
            for (const int delay : delays) {
                // Must match, character for character, the name Google Benchmark builds from
                // ArgNames and Args in register_benchmarks().
                const std::string args = "/delay:" + std::to_string(delay) + "/frames:" + std::to_string(frames) +
                                         "/host_layout:" + std::to_string(l);
                // A benchmark that did not run, for instance because a filter left it out, yields
                // 0 and marks the table incomplete, which the summary line then mentions.
                const auto at = [&](const char *name) {
                    const auto found = ns.find(name + args);
                    if (found != ns.end()) return found->second;
                    complete = false;
                    return 0.0;
                };
                const double c = at("core");
                std::array<double, plugin_count> times{};
                bool timed = c > 0;
                for (std::size_t i = 0; i < plugin_count; ++i) {
                    times[i] = at(plugin_columns[i].benchmark);
                    timed = timed && times[i] > 0;
                }
                // One missing time drops the whole row, which also keeps a zero core time out of
                // the divisions below.
                if (!timed) continue;
                std::fprintf(file, "| %-8s | %6d | %5d | %13.3f |", layout_names[l], frames, delay, c);
                for (const double t : times) std::fprintf(file, " %.3f |", t);
                for (const double t : times) std::fprintf(file, " %.2fx |", t / c);
                std::fprintf(file, "\n");
                // Rows of 64 frames are printed but do not count towards the worst ratios.
                if (frames >= target_from_frames)
                    for (std::size_t i = 0; i < plugin_count; ++i) worst[l][i] = std::max(worst[l][i], times[i] / c);
            }
    std::fprintf(file, "\nWorst ratio to the core at %d frames and above (target: at most %.1fx)%s:\n\n",
                 target_from_frames, target_ratio, complete ? "" : ", over the rows timed");
    for (const layout l : layouts) {
        std::fprintf(file, "- %s:", layout_names[l]);
        // The verdict uses the unrounded ratio: 1.504 prints as 1.50x and is still "not met".
        for (std::size_t i = 0; i < plugin_count; ++i)
            std::fprintf(file, "%s %s %.2fx (%s)", i == 0 ? "" : ",", plugin_columns[i].label, worst[l][i],
                         worst[l][i] <= target_ratio ? "met" : "not met");
        std::fprintf(file, "\n");
    }
    // VST3 came after the others: it is held to the worst of theirs as well.
    std::fprintf(file, "\nVST3 against the worst of LV2 and LADSPA at %d frames and above:\n\n", target_from_frames);
    for (const layout l : layouts) {
        const double others = std::max(worst[l][0], worst[l][1]);
        std::fprintf(file, "- %s: VST3 %.2fx, the others %.2fx (%s)\n", layout_names[l], worst[l][2], others,
                     worst[l][2] <= others ? "within" : "beyond");
    }
    // Closing writes out what is still buffered, so a full disk may only show here.
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
    std::string table;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        // 8 is the length of "--table=". The option is taken out because Google Benchmark would
        // report it as unrecognized; the program name stays first in `rest`, as Initialize()
        // expects.
        if (std::strncmp(argv[i], "--table=", 8) == 0)
            table = argv[i] + 8;
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    register_benchmarks();
    // Removes the options it knows and lowers `count`, so whatever is left over is a mistake and
    // ends the program before anything is timed.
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
