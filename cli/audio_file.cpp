// SPDX-License-Identifier: MIT
#include "audio_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace quenvale {
namespace {

// libsndfile fills in a data size too large for the file without complaint,
// noting it only in its log as "data : <header's size> (should be <real>)".
// A stream writer's "size unknown" placeholder is not a lie about the length.
bool header_promises_more_than_present(SNDFILE *file) {
    std::array<char, 4096> log{};
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    std::istringstream lines(log.data());
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::string_view text = std::string_view(line).substr(start);
        const bool data_chunk = text.starts_with("data :") || text.starts_with("SSND :");
        if (data_chunk && text.find("(should be") != std::string_view::npos &&
            text.find("4294967295") == std::string_view::npos)
            return true;
    }
    return false;
}

std::string lower_extension(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

int major_format_for(const std::string &extension) {
    struct alias {
        const char *name;
        int major;
    };
    // Common names that libsndfile's table spells differently.
    static constexpr alias aliases[] = {{"aif", SF_FORMAT_AIFF}, {"aifc", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},
                                        {"opus", SF_FORMAT_OGG}, {"mp3", SF_FORMAT_MPEG}, {"mp2", SF_FORMAT_MPEG}};
    for (const alias &entry : aliases)
        if (extension == entry.name) return entry.major;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO format{};
        format.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format);
        if (format.extension != nullptr && extension == format.extension) return format.format;
    }
    return SF_FORMAT_WAV;
}

} // namespace

InputAudio::InputAudio(const std::string &path) : path_(path), file_(sf_open(path.c_str(), SFM_READ, &info_)) {
    if (file_ == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // libsndfile's mark for a length it could not find out, e.g. an Ogg file
    // without its last page.
    length_known_ = info_.frames != SF_COUNT_MAX;
    std::string problem;
    if (info_.channels > 2)
        problem = "has " + std::to_string(info_.channels) + " channels; only mono and stereo can be processed";
    else if (info_.frames == 0)
        problem = "holds no audio frames";
    else if (header_promises_more_than_present(file_))
        problem = "is truncated: its header promises more audio than the file holds";
    if (!problem.empty()) {
        sf_close(file_);
        throw std::runtime_error(path + ": " + problem);
    }
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    floating_point_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    // Codecs that decode to floats inside libsndfile clip instead of wrapping around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

InputAudio::~InputAudio() { sf_close(file_); }

// libsndfile would hand floating-point samples to a 16-bit read unscaled
// (0.5 becomes 0), so they are read as floats and scaled here.
sf_count_t InputAudio::read_interleaved(int16_t *samples, int32_t frames) {
    if (!floating_point_) return sf_readf_short(file_, samples, frames);
    floats_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info_.channels));
    const sf_count_t got = sf_readf_float(file_, floats_.data(), frames);
    for (sf_count_t i = 0; i < got * info_.channels; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(std::clamp(floats_[static_cast<std::size_t>(i)], -1.0f, 1.0f) * 32767.0f));
    return got;
}

int32_t InputAudio::read_stereo(int16_t *stereo, int32_t frames) {
    sf_count_t got = 0;
    if (info_.channels == 2) {
        got = read_interleaved(stereo, frames);
    } else {
        mono_.resize(static_cast<std::size_t>(frames));
        got = read_interleaved(mono_.data(), frames);
        for (sf_count_t i = 0; i < got; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono_[static_cast<std::size_t>(i)];
    }
    if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR)
        throw std::runtime_error(path_ + ": cannot read: " + sf_strerror(file_));
    frames_read_ += got;
    if (got == 0 && frames_read_ == 0) throw std::runtime_error(path_ + ": holds no audio frames");
    // MP3 lengths are estimates; for the others, and for a stream whose header
    // is all there is to go by, an early end means the file was cut short.
    const bool length_is_exact = length_known_ && (info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    if (got == 0 && length_is_exact && frames_read_ < info_.frames)
        throw std::runtime_error(path_ + ": is truncated: it ends after " + std::to_string(frames_read_) + " of " +
                                 std::to_string(info_.frames) + " frames");
    return static_cast<int32_t>(got);
}

int output_format_for(const std::string &path) {
    const std::string extension = lower_extension(path);
    const int major = major_format_for(extension);
    const int preferred_codec = extension == "opus" ? SF_FORMAT_OPUS : SF_FORMAT_VORBIS;
    for (const int subtype : {int{SF_FORMAT_PCM_16}, preferred_codec, int{SF_FORMAT_MPEG_LAYER_III}}) {
        SF_INFO probe{};
        probe.channels = 2;
        probe.samplerate = 48000;
        probe.format = major | subtype;
        if (sf_format_check(&probe)) return probe.format;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

OutputAudio::OutputAudio(int descriptor, const std::string &shown_path, int format, int sample_rate)
    : shown_path_(shown_path) {
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = sample_rate;
    info.format = format;
    file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(nullptr));
}

OutputAudio::~OutputAudio() {
    if (file_ != nullptr) sf_close(file_);
}

void OutputAudio::write_stereo(const int16_t *stereo, int32_t frames) {
    if (sf_writef_short(file_, stereo, frames) != frames)
        throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(file_));
}

void OutputAudio::close() {
    const int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_error_number(status));
}

} // namespace quenvale
