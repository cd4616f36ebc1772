// SPDX-License-Identifier: MIT
// Ogg Vorbis decoded by libvorbisfile, which reads a chained stream (links one
// after another, as `cat a.ogg b.ogg` makes) on to its end; libsndfile stops
// after the first link of a file. A file is read as a stream is, from start to
// end without seeking, so that it decodes exactly as the same bytes from a pipe.
#pragma once

#include "input/input_bytes.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <string>

namespace quenvale {

class vorbis_input {
public:
    // Reads `bytes` from their start; throws std::runtime_error with the
    // reason (without the name) when the stream is not Vorbis or is damaged.
    explicit vorbis_input(input_bytes &bytes);
    ~vorbis_input();
    vorbis_input(const vorbis_input &) = delete;
    vorbis_input &operator=(const vorbis_input &) = delete;

    int sample_rate() const { return rate_; }
    int channels() const { return channels_; }

    // Up to `frames` frames of interleaved samples; 0 at the end. Throws
    // std::runtime_error with the reason when a page is damaged or missing,
    // or a link has another rate or other channels than the first.
    int32_t read(float *interleaved, int32_t frames);

private:
    OggVorbis_File file_{};
    int rate_ = 0;
    int channels_ = 0;
    long serial_ = 0;
    int link_ = 1; // counted from 1, as messages name it
    bool after_hole_ = false;
};

} // namespace quenvale
