// SPDX-License-Identifier: MIT
// Audio input through libsndfile: any format it reads, delivered as 16-bit
// stereo.
#pragma once

#include "input/input_bytes.h"
#include "input/vorbis_input.h"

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
    // "-" is standard input. A read that waits on a stream gives up once
    // `stop` is requested.
    input_audio(const std::string &path, const interruption &stop);
    // Reads through `descriptor` from its start; it stays the caller's.
    input_audio(int descriptor, const std::string &shown_path, const interruption &stop);
    ~input_audio();
    input_audio(const input_audio &) = delete;
    input_audio &operator=(const input_audio &) = delete;

    int sample_rate() const { return info_.samplerate; }
    // As the file's header states it; 0 when not known.
    int64_t frames() const { return length_known_ ? info_.frames : 0; }
    // The number of frames the input holds, when its header says exactly
    // (an MP3's is an estimate).
    std::optional<int64_t> exact_frames() const;

    // Reads up to `frames` frames as interleaved stereo (mono duplicated);
    // returns how many it read, 0 at the end. Throws on a read error.
    // Integer samples of any depth go through libsndfile's conversion to 16
    // bits; floating-point ones, and what lossy codecs (Vorbis, Opus, MPEG)
    // decode, become round(x * 32768), clamped, NaN as 0.
    int32_t read_stereo(int16_t *stereo, int32_t frames);

private:
    input_audio(std::unique_ptr<input_bytes> bytes, const std::string &shown_path);
    // Up to `frames` frames in the file's own channel layout.
    sf_count_t read_interleaved(int16_t *samples, int32_t frames);

    enum class sample_type { integer, single, double_precision, vorbis };

    std::string path_;
    std::unique_ptr<input_bytes> bytes_;
    SF_INFO info_{};
    SNDFILE *file_ = nullptr; // none once Vorbis is read by vorbis_
    std::unique_ptr<vorbis_input> vorbis_;
    sample_type sample_type_ = sample_type::integer;
    bool length_known_ = true;
    int64_t frames_read_ = 0;
    std::vector<int16_t> mono_;
    std::vector<float> floats_;
    std::vector<double> doubles_;
};

} // namespace quenvale
