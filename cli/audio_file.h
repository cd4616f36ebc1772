// SPDX-License-Identifier: MIT
// Audio files through libsndfile: input of any format it reads, delivered as
// 16-bit stereo; output as 16-bit stereo in the format the name asks for.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quenvale {

class InputAudio {
public:
    // Opens `path`; throws std::runtime_error naming the file and the reason
    // when it is unreadable, not audio, truncated, empty or not mono or stereo.
    explicit InputAudio(const std::string &path);
    ~InputAudio();
    InputAudio(const InputAudio &) = delete;
    InputAudio &operator=(const InputAudio &) = delete;

    int sample_rate() const { return info_.samplerate; }
    // As the file's header states it; 0 when not known.
    int64_t frames() const { return length_known_ ? info_.frames : 0; }

    // Reads up to `frames` frames as interleaved stereo (mono duplicated);
    // returns how many it read, 0 at the end. Throws on a read error.
    // Integer samples of any depth go through libsndfile's conversion to 16
    // bits; floating-point ones are scaled from full scale +-1 and clipped.
    int32_t read_stereo(int16_t *stereo, int32_t frames);

private:
    // Up to `frames` frames in the file's own channel layout.
    sf_count_t read_interleaved(int16_t *samples, int32_t frames);

    std::string path_;
    SF_INFO info_{};
    SNDFILE *file_;
    bool floating_point_ = false;
    bool length_known_ = true;
    int64_t frames_read_ = 0;
    std::vector<int16_t> mono_;
    std::vector<float> floats_;
};

// The libsndfile format for a file named `path`: the major format its
// extension names, WAV when none does, with 16-bit samples where the format
// stores PCM and its own codec where it does not (Ogg Vorbis, Opus, MP3).
int output_format_for(const std::string &path);

class OutputAudio {
public:
    // Writes through `descriptor`, which stays open and the caller's. `shown_path`
    // is the name used in messages.
    OutputAudio(int descriptor, const std::string &shown_path, int format, int sample_rate);
    ~OutputAudio();
    OutputAudio(const OutputAudio &) = delete;
    OutputAudio &operator=(const OutputAudio &) = delete;

    void write_stereo(const int16_t *stereo, int32_t frames);
    // Completes the header; throws when that fails.
    void close();

private:
    std::string shown_path_;
    SNDFILE *file_;
};

} // namespace quenvale
