// SPDX-License-Identifier: MIT
// The scripts' side of the external-host checks: writes the input signal as
// raw 16-bit stereo, compares a host's output against the library's own
// render, and prints the core's parameter ranges and the defaults.
//
//   host_check_tool generate FILE FRAMES SEED
//   host_check_tool compare INPUT OUTPUT TOLERANCE DELAY GAIN LEVEL FEEDBACK OFFSET
//   host_check_tool ranges
//   host_check_tool defaults      the parameters' defaults, as the scripts pass values
//   host_check_tool find EXPECTED RECORDING MAX_OFFSET
//   host_check_tool render-step INPUT OUTPUT FRAME INDEX VALUE DELAY GAIN LEVEL FEEDBACK OFFSET
//
// `find` takes two raw 32-bit float stereo files: it looks for the whole of
// EXPECTED inside RECORDING, starting at most MAX_OFFSET frames in (a live
// graph's latency and the silence recorded before the stream starts), and
// prints the frame offset where it lies.
//
// `render-step` renders raw 16-bit stereo as a host whose automation steps
// parameter INDEX to VALUE at FRAME: the frames before it with the five
// values given, the rest with the step, one record and its lines throughout.
#include "parameter_table.h"
#include "record_with_lines.h"
#include "library_under_test.h"
#include "stereo_signal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a whole raw file of native-endian values of type T.
template <typename T>
bool read_raw(const char *path, std::vector<T> &values) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    values.resize(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return !file.bad();
}

int write_samples(const char *path, const std::vector<int16_t> &samples) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    file.close();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int generate(const char *path, long frames, long seed) {
    return write_samples(path, stereo_signal(static_cast<std::size_t>(frames), static_cast<uint32_t>(seed)));
}

int render_step(const char *input_path, const char *output_path, long frame, long index, long value,
                char **param_args) {
    std::vector<int16_t> samples;
    if (!read_raw(input_path, samples)) {
        std::fprintf(stderr, "cannot read %s\n", input_path);
        return 1;
    }
    const long frames = static_cast<long>(samples.size() / 2);
    if (frame < 0 || frame > frames || index < 0 || index >= PLUGIN_PARAM_COUNT) {
        std::fprintf(stderr, "step at frame %ld of parameter %ld is outside the %ld frames or the parameters\n", frame,
                     index, frames);
        return 2;
    }
    quenvale::record_with_lines lines;
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) lines.parameters()[i] = static_cast<int16_t>(std::atoi(param_args[i]));
    library_under_test().render(lines.record(), samples.data(), static_cast<int32_t>(frame), 0, 2, 16);
    lines.parameters()[static_cast<std::size_t>(index)] = static_cast<int16_t>(value);
    library_under_test().render(lines.record(), samples.data() + 2 * frame, static_cast<int32_t>(frames - frame), 0, 2,
                                16);
    return write_samples(output_path, samples);
}

int compare(const char *input_path, const char *output_path, long tolerance, char **param_args) {
    std::vector<int16_t> samples, output;
    if (!read_raw(input_path, samples) || !read_raw(output_path, output)) {
        std::fprintf(stderr, "cannot read %s or %s\n", input_path, output_path);
        return 1;
    }
    quenvale::record_with_lines lines;
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) lines.parameters()[i] = static_cast<int16_t>(std::atoi(param_args[i]));
    library_under_test().render(lines.record(), samples.data(), static_cast<int32_t>(samples.size() / 2), 0, 2, 16);

    if (output.size() != samples.size()) {
        std::fprintf(stderr, "host wrote %zu samples, the library %zu\n", output.size(), samples.size());
        return 1;
    }
    std::size_t differing = 0, first = 0;
    long largest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const long difference = std::labs(long{output[i]} - long{samples[i]});
        if (difference > tolerance) {
            if (differing++ == 0) first = i;
        }
        largest = std::max(largest, difference);
    }
    if (differing != 0) {
        std::fprintf(stderr,
                     "%zu of %zu samples differ by more than %ld (largest %ld); first at %zu: host %d, library %d\n",
                     differing, samples.size(), tolerance, largest, first, output[first], samples[first]);
        return 1;
    }
    std::printf("%zu samples match the library within %ld (largest difference %ld)\n", samples.size(), tolerance,
                largest);
    return 0;
}

int find(const char *expected_path, const char *recording_path, long max_offset) {
    std::vector<float> expected, recording;
    if (!read_raw(expected_path, expected) || !read_raw(recording_path, recording)) {
        std::fprintf(stderr, "cannot read %s or %s\n", expected_path, recording_path);
        return 1;
    }
    // The offset that matches the longest run from the start, for the report.
    std::size_t best_offset = 0, best_run = 0;
    for (std::size_t offset = 0; offset <= static_cast<std::size_t>(max_offset); ++offset) {
        if (2 * offset + expected.size() > recording.size()) break;
        const auto mismatch = std::mismatch(expected.begin(), expected.end(), recording.begin() + 2 * offset);
        const auto run = static_cast<std::size_t>(mismatch.first - expected.begin());
        if (run == expected.size()) {
            std::printf("%zu\n", offset);
            return 0;
        }
        if (run > best_run) best_run = run, best_offset = offset;
    }
    std::fprintf(stderr, "%zu expected samples not found in the %zu recorded; longest match %zu samples at frame %zu",
                 expected.size(), recording.size(), best_run, best_offset);
    if (best_run < expected.size() && 2 * best_offset + best_run < recording.size())
        std::fprintf(stderr, " (expected %.9g, recorded %.9g)", expected[best_run],
                     recording[2 * best_offset + best_run]);
    std::fprintf(stderr, "\n");
    return 1;
}

int ranges() {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    library_under_test().minmax(mins, maxs);
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        std::printf("%s %d %d %d\n", quenvale::parameter_table[i].symbol, mins[i], maxs[i],
                    quenvale::parameter_table[i].default_value);
    return 0;
}

int defaults() {
    for (std::size_t i = 0; i < quenvale::parameter_table.size(); ++i)
        std::printf("%s%d", i == 0 ? "" : " ", quenvale::parameter_table[i].default_value);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 5) return generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (command == "compare" && argc == 10) return compare(argv[2], argv[3], std::atol(argv[4]), argv + 5);
    if (command == "ranges" && argc == 2) return ranges();
    if (command == "defaults" && argc == 2) return defaults();
    if (command == "find" && argc == 5) return find(argv[2], argv[3], std::atol(argv[4]));
    if (command == "render-step" && argc == 12)
        return render_step(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]), std::atol(argv[6]), argv + 7);
    std::fprintf(
        stderr,
        "usage: %s generate FILE FRAMES SEED | compare INPUT OUTPUT TOLERANCE D G L F O | ranges | defaults | find "
        "EXPECTED RECORDING MAX_OFFSET | render-step INPUT OUTPUT FRAME INDEX VALUE D G L F O\n",
        argv[0]);
    return 2;
}
