// SPDX-License-Identifier: MIT
// What the LADSPA and LV2 adapters share: one plug-in instance that owns a
// record, its parameters, both delay lines and a bounded 16-bit scratch
// block, and drives the core exactly as a host of the library must, through
// the audio ports (audio_ports.h) and with the bypass fade (bypass_fade.h).
#pragma once

#include "audio_ports.h"
#include "bypass_fade.h"
#include "cpu_dispatch.h"
#include "parameter_table.h"
#include "quenvale.h"
#include "record_with_lines.h"
#include "sample_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quenvale::adapter {

// Rounds half away from zero. Exact for every float of magnitude below 2^23:
// the sum is formed in double, where it cannot lose a bit that matters.
inline int32_t round_half_away(float x) {
    return static_cast<int32_t>(static_cast<double>(x) + (x < 0.0f ? -0.5 : 0.5));
}

// A control value as the core takes it: rounded to an integer and clamped into
// [min, max]. NaN carries no value at all, so it takes the parameter's default.
inline int16_t to_parameter(float value, int16_t min, int16_t max, int16_t fallback) {
    if (std::isnan(value)) return fallback;
    return static_cast<int16_t>(round_half_away(std::clamp(value, static_cast<float>(min), static_cast<float>(max))));
}

// Copies the input to the output untouched, which may be the same buffer.
inline void pass_through(const float *input, float *output, uint32_t frames) {
    if (input != output) std::memmove(output, input, frames * sizeof(float));
}

// One block of at most `frames` frames through the core: the host's floats
// into the 16-bit `block`, rendered, and back. Built for each target that
// cpu_dispatch.h lists for it, the conversions inlined into it.
QUENVALE_ADAPTER_VECTOR_PATH static void render_block(plugin_record *record, int16_t *block, const float *in_l,
                                                      const float *in_r, float *out_l, float *out_r, uint32_t frames) {
    samples_from_channels(in_l, in_r, block, frames);
    plugin_render(record, block, static_cast<int32_t>(frames), 0, 2, 16);
    channels_from_samples(block, out_l, out_r, frames);
}

class instance {
public:
    // Frames converted per core call: bounds the scratch block, so run() can
    // take any number of frames without allocating. A host's usual periods
    // (up to 1024 frames) take one call, which spares the core's per-call
    // setup, and the whole step stays within the first-level cache.
    static constexpr uint32_t block_frames = 1024;

    instance() {
        plugin_minmax(mins_.data(), maxs_.data());
        reset();
    }
    instance(const instance &) = delete;
    instance &operator=(const instance &) = delete;

    // Empties both delay lines: a fresh start, as after activation.
    void reset() {
        plugin_cleanup(nullptr, lines_.record());
        fade_ = unset_fade;
    }

    void connect_control(uint32_t param, const float *value) { controls_[param] = value; }
    void connect_audio(audio_port port, float *buffer) { audio_[port] = buffer; }

    // Processes `frames` frames from the input ports to the output ports; an
    // input and an output may share a buffer. The controls are read once.
    void run(uint32_t frames) {
        read_controls();
        render(0, frames);
    }

    // run() while enabled; while not, the inputs copied to the outputs and the
    // delay lines left alone; in between, a linear crossfade during which the
    // effect keeps running. The first call after reset() takes the state it is
    // given at once, without a fade.
    void run_bypassable(uint32_t frames, bool enabled) {
        const uint32_t target = enabled ? fade_frames : 0;
        if (fade_ == unset_fade) fade_ = target;
        read_controls();
        for (uint32_t done = 0; done < frames;) {
            if (fade_ == target) {
                // Steady: the rest of the call is all effect or all dry.
                if (enabled)
                    render(done, frames - done);
                else
                    copy_dry(done, frames - done);
                return;
            }
            const uint32_t distance = enabled ? target - fade_ : fade_;
            const uint32_t count = std::min({frames - done, block_frames, distance});
            crossfade(done, count, enabled);
            done += count;
        }
    }

private:
    // The effect over frames [first, first + frames) of the ports.
    void render(uint32_t first, uint32_t frames) {
        const float *in_l = audio_[in_left] + first;
        const float *in_r = audio_[in_right] + first;
        float *out_l = audio_[out_left] + first;
        float *out_r = audio_[out_right] + first;
        for (uint32_t done = 0; done < frames;) {
            const uint32_t count = std::min(frames - done, block_frames);
            render_block(lines_.record(), block_.data(), in_l + done, in_r + done, out_l + done, out_r + done, count);
            done += count;
        }
    }

    // Copies the inputs to the outputs and leaves the delay lines alone.
    void copy_dry(uint32_t first, uint32_t frames) {
        pass_through(audio_[in_left] + first, audio_[out_left] + first, frames);
        pass_through(audio_[in_right] + first, audio_[out_right] + first, frames);
    }

    // At most block_frames frames of the fade, each a step nearer `enabled`.
    // The dry input is kept aside first: the effect may write over it in place.
    void crossfade(uint32_t first, uint32_t frames, bool enabled) {
        std::copy_n(audio_[in_left] + first, frames, dry_.data());
        std::copy_n(audio_[in_right] + first, frames, dry_.data() + block_frames);
        render(first, frames);
        float *out_l = audio_[out_left] + first;
        float *out_r = audio_[out_right] + first;
        for (uint32_t i = 0; i < frames; ++i) {
            fade_ = enabled ? fade_ + 1 : fade_ - 1;
            const float wet = static_cast<float>(fade_) * (1.0f / fade_frames);
            out_l[i] = wet * out_l[i] + (1.0f - wet) * dry_[i];
            out_r[i] = wet * out_r[i] + (1.0f - wet) * dry_[block_frames + i];
        }
    }

    // An unconnected control keeps the value it had.
    void read_controls() {
        for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i)
            if (controls_[i] != nullptr)
                lines_.parameters()[i] =
                    to_parameter(*controls_[i], mins_[i], maxs_[i], parameter_table[i].default_value);
    }

    // The parameters start at the table's defaults.
    record_with_lines lines_;
    std::array<int16_t, PLUGIN_PARAM_COUNT> mins_{};
    std::array<int16_t, PLUGIN_PARAM_COUNT> maxs_{};
    std::array<int16_t, 2 * block_frames> block_{};
    std::array<float, 2 * block_frames> dry_{};
    // How far the output stands from dry (0) to the effect (fade_frames).
    static constexpr uint32_t unset_fade = fade_frames + 1;
    uint32_t fade_ = unset_fade;
    std::array<const float *, PLUGIN_PARAM_COUNT> controls_{};
    std::array<float *, audio_port_count> audio_{};
};

} // namespace quenvale::adapter
