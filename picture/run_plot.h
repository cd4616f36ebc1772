// SPDX-License-Identifier: MIT
// The command's picture of a run, as the file code asks for one
// (files/run/run_picture.h): the waveforms gathered while the run streams
// through, drawn as PNG once it is done.
#pragma once

#include "run/run_picture.h"

#include <memory>

namespace quenvale {

// A picture_maker.
std::unique_ptr<run_picture> make_plot(int sample_rate, const picture_labels &labels);

} // namespace quenvale
