// SPDX-License-Identifier: MIT
// The native side of the web tests: runs what the WebAssembly build is
// compared with through libquenvale.so, loaded as every host of ours loads it,
// and through the hosts' one float conversion.
//
//   quenvale_web_reference_render LIBRARY render JOBS OUTPUT
//   quenvale_web_reference_render LIBRARY convert FLOATS OUTPUT
//   quenvale_web_reference_render LIBRARY ranges OUTPUT
//
// All files are little-endian binary, as web/tests/wrapper.test.js writes and
// reads them (through runReference in web/tests/native.js):
//   JOBS:   u32 cases; per case: i16 left[3001], i16 right[3001], u32 blocks;
//           per block: u8 is_float, mute, force, channels, bits, 3 unused,
//           i16 params[5], 2 unused, i32 frames, u32 length, then
//           i16 samples[length] or f32 left[length], f32 right[length]
//   render OUTPUT: per case, every block's data as rendered, then both lines
//   convert: f32 values in, their 16-bit samples out
//   ranges OUTPUT: i16 minimums[5], i16 maximums[5]
#include "effect_library.h"
#include "record_with_lines.h"
#include "sample_conversion.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quenvale::effect_library;

class binary_file {
public:
    binary_file(const std::string &path, const char *mode) : path_(path), file_(std::fopen(path.c_str(), mode)) {
        if (!file_) throw std::runtime_error("cannot open " + path);
    }
    ~binary_file() {
        if (file_) std::fclose(file_);
    }
    binary_file(const binary_file &) = delete;
    binary_file &operator=(const binary_file &) = delete;

    template <typename value>
    void read(value *data, std::size_t count) {
        if (std::fread(data, sizeof(value), count, file_) != count) throw std::runtime_error(path_ + " ends early");
    }
    template <typename value>
    value read() {
        value v;
        read(&v, 1);
        return v;
    }
    template <typename value>
    void write(const value *data, std::size_t count) {
        if (std::fwrite(data, sizeof(value), count, file_) != count) throw std::runtime_error("cannot write " + path_);
    }
    void close() {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) throw std::runtime_error("cannot write " + path_);
    }
    bool at_end() {
        const int c = std::fgetc(file_);
        if (c == EOF) return true;
        std::ungetc(c, file_);
        return false;
    }

private:
    std::string path_;
    std::FILE *file_;
};

void render_jobs(const effect_library &library, binary_file &in, binary_file &out) {
    const auto cases = in.read<uint32_t>();
    for (uint32_t c = 0; c < cases; ++c) {
        quenvale::record_with_lines lines;
        in.read(lines.left_line().data(), lines.left_line().size());
        in.read(lines.right_line().data(), lines.right_line().size());
        plugin_record &record = *lines.record();
        const auto blocks = in.read<uint32_t>();
        for (uint32_t b = 0; b < blocks; ++b) {
            uint8_t head[8];
            in.read(head, 8);
            const bool is_float = head[0] != 0;
            record.mute = head[1];
            record.force = head[2];
            in.read(lines.parameters().data(), lines.parameters().size());
            in.read<int16_t>();
            const auto frames = in.read<int32_t>();
            const auto length = in.read<uint32_t>();
            if (is_float) {
                // The adapters' path: channels in, one 16-bit block through the effect, channels out.
                std::vector<float> l(length), r(length);
                in.read(l.data(), length);
                in.read(r.data(), length);
                std::vector<int16_t> samples(2 * static_cast<std::size_t>(length));
                quenvale::samples_from_channels(l.data(), r.data(), samples.data(), length);
                library.render(&record, samples.data(), frames, 0, 2, 16);
                quenvale::channels_from_samples(samples.data(), l.data(), r.data(), length);
                out.write(l.data(), length);
                out.write(r.data(), length);
            } else {
                std::vector<int16_t> samples(length);
                in.read(samples.data(), length);
                library.render(&record, samples.data(), frames, 0, head[3], head[4]);
                out.write(samples.data(), length);
            }
        }
        out.write(lines.left_line().data(), lines.left_line().size());
        out.write(lines.right_line().data(), lines.right_line().size());
    }
}

void convert(binary_file &in, binary_file &out) {
    while (!in.at_end()) {
        const int16_t sample = quenvale::to_sample(in.read<float>());
        out.write(&sample, 1);
    }
}

} // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 2 ? argv[2] : "";
    const int wanted = command == "ranges" ? 4 : 5;
    if ((command != "render" && command != "convert" && command != "ranges") || argc != wanted) {
        std::fprintf(stderr, "usage: %s LIBRARY render|convert INPUT OUTPUT\n       %s LIBRARY ranges OUTPUT\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        const effect_library library(argv[1]);
        binary_file out(argv[argc - 1], "wb");
        if (command == "ranges") {
            const quenvale::parameter_ranges ranges = library.ranges();
            out.write(ranges.minimum.data(), ranges.minimum.size());
            out.write(ranges.maximum.data(), ranges.maximum.size());
        } else {
            binary_file in(argv[3], "rb");
            if (command == "render")
                render_jobs(library, in, out);
            else
                convert(in, out);
        }
        out.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
