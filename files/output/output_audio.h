// SPDX-License-Identifier: MIT
// Audio output through libsndfile: 16-bit stereo in the format the name asks
// for, to a file or to a stream.
#pragma once

#include "output/output_stream.h"
#include "output/output_types.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvale {

// The libsndfile format for a file named `path`: the one its extension names
// in the table of --type names (output_types.h), WAV for an extension that
// names no audio format; throws usage_error for one that names a format the
// command does not write (.voc, .raw, .mp2, ...).
int output_format_for(const std::string &path);

class output_audio {
public:
    // Writes through `descriptor`, which stays open and the caller's: as a
    // file when it can seek, else as a stream (see output_stream.h).
    // `shown_path` is the name used in messages. Throws reader_gone when the
    // reader of a pipe has gone.
    // `format` as format_for_length (output_types.h) gives it; a format
    // that holds only so many bytes is refused at that limit.
    output_audio(int descriptor, bool seekable, const std::string &shown_path, written_format format, int sample_rate);
    ~output_audio();
    output_audio(const output_audio &) = delete;
    output_audio &operator=(const output_audio &) = delete;

    void write_stereo(const int16_t *stereo, int32_t frames);
    // Completes the header; throws when that fails.
    void close();

private:
    void throw_if_failed() const;

    std::string shown_path_;
    std::unique_ptr<output_stream> stream_;
    SNDFILE *file_;
    std::optional<uint64_t> byte_limit_;
    uint64_t bytes_written_ = 0;
    std::optional<int> rewrite_descriptor_; // made RF64 at the end if it grew past 4 GiB
    // libsndfile's 16-bit MP3 writer hands the encoder part of a buffer it
    // never filled, so MP3 samples go in as 32-bit integers instead.
    bool widen_for_encoder_;
    std::vector<int> widened_;
};

} // namespace quenvale
