// SPDX-License-Identifier: MIT
#include "audio_fixture.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <type_traits>

// Makes repeatable test audio, moves it to and from files through libsndfile, and gives tests a
// temporary folder to keep them in. The public writers for each sample type all go through
// write_samples, which picks the matching libsndfile call at compile time, while read_audio brings
// a file back as 16-bit samples. A scratch_folder creates its directory on construction and
// deletes it with its contents on destruction, so paths taken from it are of use only while it
// lives.
std::vector<int16_t> test_signal(int frames, int channels, uint32_t seed) {
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    uint32_t state = seed;
    std::size_t at = 0;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps modulo 2^32, so the same seed always gives the same noise.
            state = state * 1664525u + 1013904223u;
            // The upper 16 bits, taken as a signed number, give noise from -1 to just under 1.
            const double noise = static_cast<double>(static_cast<int32_t>(state) >> 16) / 32768.0;
            const double tone = std::sin(2 * std::numbers::pi * (0.01 + 0.003 * c) * i);
            // The two parts add up to at most 30000 in size, which fits int16_t without clipping.
            samples[at++] = static_cast<int16_t>(std::lround(24000 * tone + 6000 * noise));
        }
    }
    return samples;
}

namespace {

template <typename Sample>
void write_samples(const std::string &path, const std::vector<Sample> &samples, int channels, int sample_rate,
                   int format) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sample_rate;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // The writef calls count frames, not single samples: 4000 samples in 2 channels are 2000
    // frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    sf_count_t written = 0;
    if constexpr (std::is_same_v<Sample, int16_t>)
        written = sf_writef_short(file, samples.data(), frames);
    else if constexpr (std::is_same_v<Sample, int32_t>)
        written = sf_writef_int(file, samples.data(), frames);
    else if constexpr (std::is_same_v<Sample, float>)
        written = sf_writef_float(file, samples.data(), frames);
    else
        written = sf_writef_double(file, samples.data(), frames);
    // Closed before the count is checked, so that the throw does not leak the handle.
    sf_close(file);
    if (written != frames) throw std::runtime_error(path + ": short write");
}

} // namespace

void write_audio(const std::string &path, const std::vector<int16_t> &samples, int channels, int sample_rate,
                 int format) {
    write_samples(path, samples, channels, sample_rate, format);
}

void write_audio_double(const std::string &path, const std::vector<double> &samples, int channels, int sample_rate,
                        int format) {
    write_samples(path, samples, channels, sample_rate, format);
}

void write_audio_int(const std::string &path, const std::vector<int32_t> &samples, int channels, int sample_rate,
                     int format) {
    write_samples(path, samples, channels, sample_rate, format);
}

void write_audio_float(const std::string &path, const std::vector<float> &samples, int channels, int sample_rate,
                       int format) {
    write_samples(path, samples, channels, sample_rate, format);
}

decoded_audio read_audio(const std::string &path) {
    decoded_audio audio;
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // Sized from the frame count that sf_open filled in, because sf_readf_short writes up to that
    // many whole frames into the buffer.
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    const sf_count_t frames = sf_readf_short(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    if (frames != audio.info.frames) throw std::runtime_error(path + ": short read");
    return audio;
}

std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

scratch_folder::scratch_folder() {
    // A writable array, since mkdtemp replaces the X characters in place with the name it chose.
    char name[] = "/tmp/quenvale-cli-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    root_ = name;
}

scratch_folder::~scratch_folder() {
    std::error_code ignored;
    // The root comes first: without read and search rights on it the iterator below could not list
    // its entries.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    // A folder gets its rights back in the loop body, before the iterator steps into it on the
    // next increment; remove_all needs them to empty it.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::map<std::string, std::string> scratch_folder::snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root_)) {
        const std::string name = entry.path().lexically_relative(root_).string(); // links by their own name
        // Folders are recorded too, with the marker as their value, so a new empty folder also
        // makes two snapshots differ.
        files[name] = entry.is_regular_file() ? read_bytes(entry.path().string()) : std::string("<not a regular file>");
    }
    return files;
}
