// SPDX-License-Identifier: MIT
// Audio files through libsndfile: input of any format it reads, delivered as
// 16-bit stereo; output as 16-bit stereo in the format the name asks for.
#pragma once

#include "input_bytes.h"
#include "output_stream.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvale {

class input_audio {
public:
    // Opens `path`; throws std::runtime_error naming the file and the reason
    // when it is unreadable, not audio, truncated, empty or not mono or stereo.
    // "-" is standard input.
    explicit input_audio(const std::string &path);
    // Reads through `descriptor` from its start; it stays the caller's.
    input_audio(int descriptor, const std::string &shown_path);
    ~input_audio();
    input_audio(const input_audio &) = delete;
    input_audio &operator=(const input_audio &) = delete;

    int sample_rate() const { return info_.samplerate; }
    // As the file's header states it; 0 when not known.
    int64_t frames() const { return length_known_ ? info_.frames : 0; }

    // Reads up to `frames` frames as interleaved stereo (mono duplicated);
    // returns how many it read, 0 at the end. Throws on a read error.
    // Integer samples of any depth go through libsndfile's conversion to 16
    // bits; floating-point ones become round(x * 32768), clamped, NaN as 0.
    int32_t read_stereo(int16_t *stereo, int32_t frames);

private:
    input_audio(std::unique_ptr<input_bytes> bytes, const std::string &shown_path);
    // Up to `frames` frames in the file's own channel layout.
    sf_count_t read_interleaved(int16_t *samples, int32_t frames);

    enum class sample_type { integer, single, double_precision };

    std::string path_;
    std::unique_ptr<input_bytes> bytes_;
    SF_INFO info_{};
    SNDFILE *file_ = nullptr;
    sample_type sample_type_ = sample_type::integer;
    bool length_known_ = true;
    int64_t frames_read_ = 0;
    std::vector<int16_t> mono_;
    std::vector<float> floats_;
    std::vector<double> doubles_;
};

// The libsndfile format for a file named `path`: the major format its
// extension names, WAV when none does, with 16-bit samples where the format
// stores PCM and its own codec where it does not (Ogg Vorbis, Opus, MP3).
int output_format_for(const std::string &path);

class output_audio {
public:
    // Writes through `descriptor`, which stays open and the caller's: as a
    // file when it can seek, else as a stream (see output_stream.h).
    // `shown_path` is the name used in messages. Throws reader_gone when the
    // reader of a pipe has gone.
    output_audio(int descriptor, bool seekable, const std::string &shown_path, int format, int sample_rate);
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
};

} // namespace quenvale
