// SPDX-License-Identifier: MIT
#include "run_plot.h"

#include "plot.h"
#include "waveform.h"

#include <utility>

namespace quenvale {
namespace {

// Long enough to show the delay lines at work, short enough to see samples.
constexpr double zoom_seconds = 0.015;

// Holds one recorder for the whole run: each `add` feeds it block by block, and the single `write`
// at the end settles and draws it, so no audio is added after that.
class run_plot final : public run_picture {
public:
    // The extra frame keeps the zoom window at least one frame long; at 44100 Hz, 661.5 truncates
    // to 661 and becomes 662.
    run_plot(int sample_rate, picture_labels labels)
        : waveform_(static_cast<int32_t>(zoom_seconds * sample_rate) + 1), sample_rate_(sample_rate),
          labels_(std::move(labels)) {}

    void add(const int16_t *input, const int16_t *output, int32_t frames) override {
        waveform_.add(input, output, frames);
    }

    void write(int descriptor, const std::string &shown_path) override {
        // A run shorter than the zoom window has no zoomed stretch until this call, so it comes
        // before the drawing.
        waveform_.finish();
        write_plot(waveform_, sample_rate_, labels_, descriptor, shown_path);
    }

private:
    waveform_recorder waveform_;
    int sample_rate_;
    picture_labels labels_;
};

} // namespace

std::unique_ptr<run_picture> make_plot(int sample_rate, const picture_labels &labels) {
    return std::make_unique<run_plot>(sample_rate, labels);
}

} // namespace quenvale
