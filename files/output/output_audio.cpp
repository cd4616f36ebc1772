// SPDX-License-Identifier: MIT
#include "output/output_audio.h"

#include "errors.h"
#include "output/rf64_conversion.h"
#include "sndfile_open_turn.h"

#include <fcntl.h>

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

// Chooses an output format from a file name and writes 16-bit stereo blocks in it through
// libsndfile, either straight to a seekable descriptor or through an output_stream. The
// constructor opens the encoder, write_stereo counts and passes on the blocks, and close finishes
// the file and reports what failed. The running byte count serves both the format's size limit and
// the decision, at close, to turn a large WAV into RF64. Errors of the stream are kept in it and
// raised after the libsndfile call that met them.
std::string lower_extension(const std::string &path) {
    // A name such as ".wav" has no extension for std::filesystem, so it yields an empty string.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// True when `extension` is that of an audio format, one libsndfile knows or
// a common one it spells differently.
bool names_an_audio_format(const std::string &extension) {
    for (const char *other : {"mp1", "mp2", "mpa", "raw", "sd2", "aifc", "oga", "snd"})
        if (extension == other) return true;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO format{};
        // The field carries the index in; libsndfile replaces it with the format found there.
        format.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format);
        if (format.extension != nullptr && extension == format.extension) return true;
    }
    return false;
}

} // namespace

// A type that can be written wins first; a known audio extension that cannot be is refused, rather
// than filled with WAV data under a misleading name. Any other extension gets 16-bit PCM WAV.
int output_format_for(const std::string &path) {
    const std::string extension = lower_extension(path);
    if (const std::optional<int> format = format_for_type(extension)) return *format;
    if (names_an_audio_format(extension))
        throw usage_error(std::filesystem::path(path).filename().string() + ": quenvale does not write ." + extension +
                          " files; the extensions it writes are " + type_names() + " (or give --type)");
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

output_audio::output_audio(int descriptor, bool seekable, const std::string &shown_path, written_format format,
                           int sample_rate)
    : shown_path_(shown_path == "-" ? "standard output" : shown_path), byte_limit_(audio_byte_limit(format.format)),
      widen_for_encoder_((format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III) {
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = sample_rate;
    info.format = format.format;
    // A WAV that may grow past 4 GiB is made RF64 at its end if it did, in
    // place; through a descriptor that cannot be read back, libsndfile writes
    // RF64 and turns it into WAV at its end if it stayed small.
    if (format.rf64_when_large && (fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_RDWR)
        rewrite_descriptor_ = descriptor;
    else if (format.rf64_when_large)
        info.format = SF_FORMAT_RF64 | (format.format & SF_FORMAT_SUBMASK);
    // Held until the error text has been read too: with no handle, sf_strerror reports state
    // shared by the whole process.
    std::unique_lock<std::mutex> turn(sndfile_open_turn);
    if (seekable) {
        // SF_FALSE leaves the descriptor open after sf_close, so close can still rewrite the file
        // through it.
        file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    } else {
        stream_ = std::make_unique<output_stream>(descriptor);
        file_ = sf_open_virtual(&output_stream::callbacks, SFM_WRITE, &info, stream_.get());
    }
    if (file_ == nullptr) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(nullptr));
    turn.unlock();
    if (format.rf64_when_large && !rewrite_descriptor_) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (stream_) {
        stream_->start(format.format, format.frames);
        if (stream_->error() != 0) {
            sf_close(file_); // the destructor does not run for a constructor that throws
            file_ = nullptr;
            throw_if_failed();
        }
    }
}

output_audio::~output_audio() {
    // Runs before the members are destroyed, so whatever sf_close still writes finds stream_
    // alive. A failure here goes unreported; only close reports one.
    if (file_ != nullptr) sf_close(file_);
}

void output_audio::throw_if_failed() const {
    if (!stream_ || stream_->error() == 0) return;
    if (stream_->error() == EPIPE) throw reader_gone();
    throw std::runtime_error(shown_path_ + ": cannot write: " + std::strerror(stream_->error()));
}

void output_audio::write_stereo(const int16_t *stereo, int32_t frames) {
    // A frame is two 16-bit samples, 4 bytes, whatever the encoder makes of them. The block is
    // counted before it is written, so one that would pass the limit is refused whole, while
    // reaching it exactly is allowed.
    bytes_written_ += static_cast<uint64_t>(frames) * 4;
    if (byte_limit_ && bytes_written_ > *byte_limit_)
        throw std::runtime_error(shown_path_ + ": cannot write: the format holds at most " +
                                 std::to_string(*byte_limit_) + " bytes of audio");
    bool whole = false;
    if (widen_for_encoder_) {
        widened_.resize(static_cast<size_t>(frames) * 2);
        // Scales to the full 32-bit range without overflow: -32768 becomes -2147483648 and 32767
        // becomes 2147418112.
        std::transform(stereo, stereo + widened_.size(), widened_.begin(),
                       [](int16_t sample) { return sample * 65536; });
        whole = sf_writef_int(file_, widened_.data(), frames) == frames;
    } else {
        whole = sf_writef_short(file_, stereo, frames) == frames;
    }
    // Comes before the check for a short write, so that a closed pipe surfaces as reader_gone and
    // not as a general write error.
    throw_if_failed();
    if (!whole) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_strerror(file_));
}

void output_audio::close() {
    const int status = sf_close(file_);
    // Cleared before anything can throw, or the destructor would close the handle a second time.
    file_ = nullptr;
    throw_if_failed();
    if (status != 0) throw std::runtime_error(shown_path_ + ": cannot write: " + sf_error_number(status));
    // Only after sf_close, which completes the WAV that is converted in place.
    if (rewrite_descriptor_ && bytes_written_ > max_32_bit_audio_bytes) {
        try {
            rewrite_as_rf64(*rewrite_descriptor_, bytes_written_);
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(shown_path_ + ": " + error.what());
        }
    }
}

} // namespace quenvale
