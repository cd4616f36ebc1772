// SPDX-License-Identifier: MIT
// The core's own render of the frames the Python benchmark times: the file
// of interleaved 16-bit stereo it names, in calls of a given size, through
// the linked core. Prints the fastest repetition's nanoseconds per frame.
// Usage: quenvale_python_core_bench FILE BLOCK_FRAMES REPETITIONS [DELAY]
#include "quenvale.h"
#include "record_with_lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s FILE BLOCK_FRAMES REPETITIONS [DELAY]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<int16_t> material(reinterpret_cast<const int16_t *>(bytes.data()),
                                        reinterpret_cast<const int16_t *>(bytes.data() + bytes.size()));
    const long frames = static_cast<long>(material.size() / 2), block = std::atol(argv[2]);
    const int repetitions = std::atoi(argv[3]);
    if (frames == 0 || block < 1 || repetitions < 1) return 2;

    std::vector<int16_t> samples(material.size());
    quenvale::record_with_lines lines;
    if (argc == 5) lines.parameters()[0] = static_cast<int16_t>(std::atoi(argv[4]));
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        // Fresh input every repetition, copied outside the timed loop, as the
        // render rewrites it in place.
        std::copy(material.begin(), material.end(), samples.begin());
        plugin_cleanup(nullptr, lines.record());
        const auto start = std::chrono::steady_clock::now();
        for (long at = 0; at < frames; at += block)
            plugin_render(lines.record(), samples.data() + 2 * at, static_cast<int32_t>(std::min(block, frames - at)),
                          0, 2, 16);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(frames));
    }
    std::printf("%.4f\n", best);
    return 0;
}
