// SPDX-License-Identifier: MIT
// What a picture of a run needs, gathered while the file streams through in
// bounded memory: the min/max envelope of the input and the output of both
// channels, and the samples of the short stretch the effect changed most.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quenvale {

struct min_max_envelope {
    std::vector<int16_t> low;  // per bin, the smallest sample
    std::vector<int16_t> high; // per bin, the largest sample
};

enum class recorded_signal { input = 0, output = 1 };

class waveform_recorder {
public:
    explicit waveform_recorder(int32_t zoom_frames);

    // One block of interleaved stereo, before and after the effect.
    void add(const int16_t *input, const int16_t *output, int32_t frames);
    // Settles the zoomed stretch; call once after the last add.
    void finish();

    int64_t frames() const { return frames_; }
    int64_t frames_per_bin() const { return frames_per_bin_; }
    const min_max_envelope &envelope(recorded_signal signal, int channel) const {
        return envelopes_[static_cast<std::size_t>(signal) * 2 + static_cast<std::size_t>(channel)];
    }

    // The zoomed stretch: where it starts, and its interleaved stereo samples.
    int64_t zoom_start() const { return zoom_start_; }
    const std::vector<int16_t> &zoom(recorded_signal signal) const { return zoom_[static_cast<std::size_t>(signal)]; }

private:
    void add_to_envelopes(const int16_t *input, const int16_t *output);
    void halve_bins();
    void close_window();

    int64_t frames_ = 0;
    int64_t frames_per_bin_ = 1;
    std::array<min_max_envelope, 4> envelopes_;

    int32_t zoom_frames_;
    int64_t zoom_start_ = 0;
    int64_t best_change_ = -1;
    std::array<std::vector<int16_t>, 2> zoom_;
    int64_t window_start_ = 0;
    int64_t window_change_ = 0;
    std::array<std::vector<int16_t>, 2> window_;
};

} // namespace quenvale
