// SPDX-License-Identifier: MIT
#include "waveform.h"

#include <algorithm>
#include <cstdlib>

namespace quenvale {
namespace {

// Enough bins for a wide picture; past this the bins merge pairwise.
constexpr std::size_t max_bins = 4096;

} // namespace

// Two samples per frame, so a full window fits without growing; clearing a window later keeps this
// capacity.
waveform_recorder::waveform_recorder(int32_t zoom_frames) : zoom_frames_(zoom_frames) {
    for (auto &window : window_) window.reserve(2 * static_cast<std::size_t>(zoom_frames));
}

void waveform_recorder::add(const int16_t *input, const int16_t *output, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        const int16_t *in = input + 2 * i;
        const int16_t *out = output + 2 * i;
        add_to_envelopes(in, out);
        window_[0].insert(window_[0].end(), in, in + 2);
        window_[1].insert(window_[1].end(), out, out + 2);
        // The subtraction is done in int, so opposite extremes of the 16-bit range do not wrap.
        window_change_ += std::abs(in[0] - out[0]) + std::abs(in[1] - out[1]);
        // Counted only after the envelopes are updated, as they take `frames_` as the index of the
        // current frame.
        ++frames_;
        if (frames_ - window_start_ == zoom_frames_) close_window();
    }
}

void waveform_recorder::finish() {
    // `best_change_` is still negative only if no full window has closed. A short run then shows
    // its partial window; after a longer run the unfinished tail is dropped, and an empty run
    // leaves the zoom empty.
    if (best_change_ < 0 && !window_[0].empty()) close_window();
}

void waveform_recorder::add_to_envelopes(const int16_t *input, const int16_t *output) {
    std::size_t bin = static_cast<std::size_t>(frames_ / frames_per_bin_);
    // At one frame per bin, frame 4096 lands here: the bins merge to 2048 of two frames each, and
    // the frame then opens bin 2048.
    if (bin == max_bins) {
        halve_bins();
        bin = static_cast<std::size_t>(frames_ / frames_per_bin_);
    }
    const int16_t samples[4] = {input[0], input[1], output[0], output[1]};
    for (std::size_t k = 0; k < envelopes_.size(); ++k) {
        min_max_envelope &envelope = envelopes_[k];
        if (bin == envelope.low.size()) {
            envelope.low.push_back(samples[k]);
            envelope.high.push_back(samples[k]);
        } else {
            envelope.low[bin] = std::min(envelope.low[bin], samples[k]);
            envelope.high[bin] = std::max(envelope.high[bin], samples[k]);
        }
    }
}

void waveform_recorder::halve_bins() {
    for (min_max_envelope &envelope : envelopes_) {
        // Merging forward in place works because entry i is written only after entries 2i and 2i +
        // 1 are read.
        for (std::size_t i = 0; i < max_bins / 2; ++i) {
            envelope.low[i] = std::min(envelope.low[2 * i], envelope.low[2 * i + 1]);
            envelope.high[i] = std::max(envelope.high[2 * i], envelope.high[2 * i + 1]);
        }
        envelope.low.resize(max_bins / 2);
        envelope.high.resize(max_bins / 2);
    }
    frames_per_bin_ *= 2;
}

void waveform_recorder::close_window() {
    // Strictly greater, so the earliest of equal windows wins; starting from -1 lets even an
    // unchanged window be chosen.
    if (window_change_ > best_change_) {
        best_change_ = window_change_;
        zoom_start_ = window_start_;
        zoom_ = window_;
    }
    for (auto &window : window_) window.clear();
    window_start_ = frames_;
    window_change_ = 0;
}

} // namespace quenvale
