// SPDX-License-Identifier: MIT
// The picture of a run, drawn by what the job names (the command's is in
// picture/): the file code hands it every chunk before and after the effect
// and the file to write at the end, and commits that file with the audio. So
// the file code draws nothing and needs no drawing library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quenvale {

struct picture_labels {
    std::string title;
    std::string subtitle;
};

class run_picture {
public:
    virtual ~run_picture() = default;

    // One chunk of interleaved stereo, before and after the effect.
    virtual void add(const int16_t *input, const int16_t *output, int32_t frames) = 0;
    // After the last chunk: writes the picture through `descriptor`; throws
    // std::runtime_error naming `shown_path` when that fails.
    virtual void write(int descriptor, const std::string &shown_path) = 0;
};

// Makes the picture of a run at `sample_rate`, captioned with `labels`.
using picture_maker = std::function<std::unique_ptr<run_picture>(int sample_rate, const picture_labels &labels)>;

} // namespace quenvale
