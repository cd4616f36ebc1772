// SPDX-License-Identifier: MIT
// The picture of a run: input and output waveforms of both channels over
// time, and a close-up of the stretch the effect changed most, as PNG.
#pragma once

#include "run/run_picture.h"
#include "waveform.h"

#include <string>

namespace quenvale {

// Draws `waveform` and writes it as PNG through `descriptor`; throws
// std::runtime_error naming `shown_path` when that fails.
void write_plot(const waveform_recorder &waveform, int sample_rate, const picture_labels &labels, int descriptor,
                const std::string &shown_path);

} // namespace quenvale
