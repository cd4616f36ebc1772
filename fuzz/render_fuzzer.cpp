// SPDX-License-Identifier: MIT
// libFuzzer target: drives the library's render and cleanup with arbitrary
// records and call sequences, and holds every result against the reference
// model. The library's buffers are guarded (and their guard zones poisoned
// while it runs); the model works on plain copies of the same state.
//
// Input layout (see fuzz_input; missing bytes read as zero):
//   u16 capacity           largest block, in elements, the host hands over (mod 8193)
//   i16 params[5]          any 16-bit values
//   i16 positions[2]       stored read positions of the left and right line
//   samples, samples       ring contents of the left and right line
//   then calls until the input ends, each an opcode byte (mod 6):
//     0 render    u8 mute, u8 force, u8 channels, u8 bits, i32 frames, u32 aux, samples
//                 frames > 0 is wrapped into what the block can hold for the path taken
//     1 cleanup
//     2 set a parameter       u8 index (mod 5), i16 value
//     3 set a stored position u8 line (odd: right), i16 value
//     4 write a ring slot     u8 line, u16 slot (mod 3000), i16 value
//     5 init                  (must change nothing)
#include "fuzz_input.h"
#include "guarded.h"
#include "guarded_record.h"
#include "quenvale.h"
#include "reference_model.h"
#include "sealed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t max_capacity = 8192;

// Elements plugin_render may touch for this block, and so must be given.
std::size_t block_elements(bool processed, int32_t frames, uint8_t channels, uint8_t bits) {
    if (frames <= 0) return 0;
    const auto count = static_cast<std::size_t>(frames);
    return processed ? 2 * count : std::size_t{bits} * channels * count / 16;
}

// Wraps a positive frame count into the largest one `capacity` elements hold;
// zero and negative counts pass as they are, since they touch nothing.
int32_t fit_frames(int32_t frames, std::size_t capacity, bool processed, uint8_t channels, uint8_t bits) {
    if (frames <= 0) return frames;
    const std::size_t per_16_frames = processed ? 32 : std::size_t{bits} * channels;
    if (per_16_frames == 0) return frames; // silence of no elements: any count fits
    const std::size_t limit = (16 * capacity + 15) / per_16_frames;
    return limit == 0 ? 0 : static_cast<int32_t>(1 + (static_cast<std::size_t>(frames) - 1) % limit);
}

bool same(const guarded_buffer<int16_t> &actual, const std::vector<int16_t> &expected) {
    return std::equal(actual.data(), actual.data() + actual.size(), expected.begin(), expected.end());
}

class fuzz_harness {
public:
    explicit fuzz_harness(fuzz_input &in) : capacity_(in.u16() % (max_capacity + 1)) {
        for (int p = 0; p < PLUGIN_PARAM_COUNT; ++p) lines_.params[p] = in.i16();
        lines_.left[0] = in.i16();
        lines_.right[0] = in.i16();
        in.samples(lines_.left.data() + 1, PLUGIN_RING_SIZE);
        in.samples(lines_.right.data() + 1, PLUGIN_RING_SIZE);
        model_params_ = lines_.params.contents();
        model_left_ = lines_.left.contents();
        model_right_ = lines_.right.contents();

        model_record_.params = model_params_.data();
        model_record_.left_line = model_left_.data();
        model_record_.right_line = model_right_.data();
    }

    void call(fuzz_input &in) {
        ++calls_;
        // Fields are read in separate statements: argument order is unspecified.
        switch (in.u8() % 6) {
        case 0: render(in); break;
        case 1: cleanup(); break;
        case 2: {
            const int index = in.u8() % PLUGIN_PARAM_COUNT;
            set_parameter(index, in.i16());
            break;
        }
        case 3: {
            const int line = in.u8() % 2;
            set_element(line, 0, in.i16());
            break;
        }
        case 4: {
            const int line = in.u8() % 2;
            const std::size_t element = 1 + in.u16() % PLUGIN_RING_SIZE;
            set_element(line, element, in.i16());
            break;
        }
        default: init(); break;
        }
        expect(same(lines_.params, model_params_), "the parameters changed");
        expect(same(lines_.left, model_left_), "left line differs from the model");
        expect(same(lines_.right, model_right_), "right line differs from the model");
        expect(lines_.record_unchanged(), "the record changed");
        expect(lines_.intact(), "a guard zone was written");
    }

private:
    void render(fuzz_input &in) {
        const uint8_t mute = in.u8(), force = in.u8(), channels = in.u8(), bits = in.u8();
        const bool processed = force != 0 || (bits == 16 && channels == 2 && mute == 0);
        const int32_t frames = fit_frames(in.i32(), capacity_, processed, channels, bits);
        const auto aux = static_cast<int32_t>(in.u32());
        guarded_buffer<int16_t> block(block_elements(processed, frames, channels, bits));
        in.samples(block.data(), block.size());
        std::vector<int16_t> model_block = block.contents();

        lines_.set_flags(mute, force);
        model_record_.mute = mute;
        model_record_.force = force;
        {
            const sealed_guards sealed(block, lines_.params, lines_.left, lines_.right, lines_.record);
            plugin_render(lines_.get(), block.data(), frames, aux, channels, bits);
        }
        reference::render(model_record_, model_block.data(), frames, channels, bits);
        expect(same(block, model_block), "the block differs from the model");
        expect(block.intact(), "render wrote outside the block");
    }

    void cleanup() {
        int32_t result;
        {
            const sealed_guards sealed(lines_.params, lines_.left, lines_.right, lines_.record);
            result = plugin_cleanup(&model_record_, lines_.get());
        }
        expect(result == 0, "cleanup returned non-zero");
        model_left_.assign(model_left_.size(), 0);
        model_right_.assign(model_right_.size(), 0);
    }

    void init() {
        int32_t result;
        {
            const sealed_guards sealed(lines_.params, lines_.left, lines_.right, lines_.record);
            result = plugin_init(lines_.get(), lines_.left.data());
        }
        expect(result == 0, "init returned non-zero");
    }

    void set_parameter(int index, int16_t value) {
        lines_.params[static_cast<std::size_t>(index)] = value;
        model_params_[static_cast<std::size_t>(index)] = value;
    }

    void set_element(int line, std::size_t element, int16_t value) {
        (line == 0 ? lines_.left : lines_.right)[element] = value;
        (line == 0 ? model_left_ : model_right_)[element] = value;
    }

    void expect(bool holds, const char *what) const {
        if (holds) return;
        std::fprintf(stderr, "quenvale fuzzer: %s after call %zu\n", what, calls_);
        std::abort();
    }

    const std::size_t capacity_;
    guarded_record lines_{quenvale::parameter_values{}, 0x5A};

    std::vector<int16_t> model_params_, model_left_, model_right_;
    plugin_record model_record_{};
    std::size_t calls_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    fuzz_input in(data, size);
    fuzz_harness harness(in);
    while (!in.empty()) harness.call(in);
    return 0;
}
