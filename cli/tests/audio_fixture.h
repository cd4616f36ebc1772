// SPDX-License-Identifier: MIT
// Small audio files for the tests, written and read with libsndfile, and a
// scratch folder that removes itself.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Interleaved samples of `channels` channels: a loud, busy signal (sines plus
// deterministic noise) that exercises replacement and feedback.
std::vector<int16_t> test_signal(int frames, int channels, uint32_t seed = 1);

// Writes 16-bit `samples` as `format` (e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16).
void write_audio(const std::string &path, const std::vector<int16_t> &samples, int channels, int sample_rate,
                 int format);

// The same for 32-bit `samples`, which libsndfile scales to the file's depth.
void write_audio_int(const std::string &path, const std::vector<int32_t> &samples, int channels, int sample_rate,
                     int format);
// The same for floating-point `samples`, full scale at +-1.
void write_audio_float(const std::string &path, const std::vector<float> &samples, int channels, int sample_rate,
                       int format);

void write_audio_double(const std::string &path, const std::vector<double> &samples, int channels, int sample_rate,
                        int format);

struct decoded_audio {
    SF_INFO info{};
    std::vector<int16_t> samples; // as libsndfile converts them to 16 bits
};
decoded_audio read_audio(const std::string &path);

std::string read_bytes(const std::string &path);
void write_bytes(const std::string &path, const std::string &bytes);

class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;

    std::string path(const std::string &name) const { return root_ + "/" + name; }
    const std::string &root() const { return root_; }

    // Every file below the folder with its contents, to compare before and after.
    std::map<std::string, std::string> snapshot() const;

private:
    std::string root_;
};
