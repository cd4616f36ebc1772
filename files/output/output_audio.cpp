// SPDX-License-Identifier: MIT
#include "output/output_audio.h"

#include "errors.h"
#include "sndfile_open_turn.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace quenvale {
namespace {

std::string lower_extension(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::optional<int> named_major_format(const std::string &extension) {
    struct alias {
        const char *name;
        int major;
    };
    // Common names that libsndfile's table spells differently.
    static constexpr alias aliases[] = {{"aif", SF_FORMAT_AIFF}, {"aifc", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},
                                        {"opus", SF_FORMAT_OGG}, {"mp3", SF_FORMAT_MPEG},  {"mp2", SF_FORMAT_MPEG}};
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
    return std::nullopt;
}

int format_with_codec(int major, const std::string &extension) {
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

} // namespace

int output_format_for(const std::string &path) {
    const std::string extension = lower_extension(path);
    return format_with_codec(named_major_format(extension).value_or(SF_FORMAT_WAV), extension);
}

output_audio::output_audio(int descriptor, bool seekable, const std::string &shown_path, int format, int sample_rate)
    : shown_path_(shown_path == "-" ? "standard output" : shown_path) {
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = sample_rate;
    info.format = format;
    std::unique_lock<std::mutex> turn(sndfile_open_turn);
    if (seekable) {
        file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    } else {
        stream_ = std::make_unique<output_stream>(descriptor);
        file_ = sf_open_virtual(&output_stream::callbacks, SFM_WRITE, &info, stream_.get());
    }
    if (file_ == nullptr) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(nullptr));
    turn.unlock();
    if (stream_) {
        stream_->start(format);
        if (stream_->error() != 0) {
            sf_close(file_); // the destructor does not run for a constructor that throws
            file_ = nullptr;
            throw_if_failed();
        }
    }
}

output_audio::~output_audio() {
    if (file_ != nullptr) sf_close(file_);
}

void output_audio::throw_if_failed() const {
    if (!stream_ || stream_->error() == 0) return;
    if (stream_->error() == EPIPE) throw reader_gone();
    throw std::runtime_error(shown_path_ + ": cannot write: " + std::strerror(stream_->error()));
}

void output_audio::write_stereo(const int16_t *stereo, int32_t frames) {
    const bool whole = sf_writef_short(file_, stereo, frames) == frames;
    throw_if_failed();
    if (!whole) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(file_));
}

void output_audio::close() {
    const int status = sf_close(file_);
    file_ = nullptr;
    throw_if_failed();
    if (status != 0) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_error_number(status));
}

} // namespace quenvale
