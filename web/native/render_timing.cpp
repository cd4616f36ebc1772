// SPDX-License-Identifier: MIT
// The native half of the web benchmark: nanoseconds per frame of a library's
// plugin_render on the workload that web/bench/web_bench.js writes, timed the
// way that script times the WebAssembly module.
//
//   quenvale_web_timing LIBRARY WORKLOAD DELAY...
//
// WORKLOAD (little-endian): i16 params[5], i16 left[3001], i16 right[3001],
// i32 frames, i16 block[2 * frames]. Prints "DELAY NS_PER_FRAME" per delay.
#include "effect_library.h"
#include "record_with_lines.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct workload {
    quenvale::parameter_values params{};
    std::vector<int16_t> left = std::vector<int16_t>(PLUGIN_LINE_LENGTH);
    std::vector<int16_t> right = std::vector<int16_t>(PLUGIN_LINE_LENGTH);
    int32_t frames = 0;
    std::vector<int16_t> block;
};

template <typename value>
void read(std::FILE *file, value *data, std::size_t count) {
    if (std::fread(data, sizeof(value), count, file) != count) throw std::runtime_error("workload file ends early");
}

workload read_workload(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) throw std::runtime_error(std::string("cannot open ") + path);
    workload w;
    try {
        read(file, w.params.data(), w.params.size());
        read(file, w.left.data(), w.left.size());
        read(file, w.right.data(), w.right.size());
        read(file, &w.frames, 1);
        w.block.resize(2 * static_cast<std::size_t>(w.frames));
        read(file, w.block.data(), w.block.size());
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return w;
}

// Every pass renders the block the pass before left, as a host rendering a
// stream does. Batches double until one takes a twentieth of a second; the
// fastest of five such batches counts.
double ns_per_frame(const quenvale::effect_library &library, workload w) {
    quenvale::record_with_lines lines(w.params, std::move(w.left), std::move(w.right));
    plugin_record *record = lines.record();
    const auto batch = [&](long passes) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < passes; ++i) library.render(record, w.block.data(), w.frames, 0, 2, 16);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long passes = 1;
    while (batch(passes) < 0.05) passes *= 2;
    double best = batch(passes);
    for (int repeat = 1; repeat < 5; ++repeat) best = std::min(best, batch(passes));
    return best * 1e9 / static_cast<double>(passes) / w.frames;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIBRARY WORKLOAD DELAY...\n", argv[0]);
        return 2;
    }
    try {
        const quenvale::effect_library library(argv[1]);
        const workload w = read_workload(argv[2]);
        for (int i = 3; i < argc; ++i) {
            workload at_delay = w;
            at_delay.params[PLUGIN_PARAM_DELAY] = static_cast<int16_t>(std::atoi(argv[i]));
            std::printf("%s %.4f\n", argv[i], ns_per_frame(library, at_delay));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
