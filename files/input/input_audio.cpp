// SPDX-License-Identifier: MIT
#include "input/input_audio.h"

#include "sndfile_open_turn.h"
#include "sample_conversion.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace quenvale {
namespace {

// A WAV or RF64 header whose sizes say "unknown" is shown to libsndfile
// with sizes that make it read on: what a file holds after the header, or for
// a stream a size no stream reaches. Returns true when the samples run to the
// end of the input.
bool mark_length_as_unknown(input_bytes &bytes) {
    const std::optional<data_chunk_info> &chunk = bytes.data_chunk();
    if (!chunk || !chunk->length_unknown || !(chunk->wav_data_size_field || chunk->rf64_data_size_field)) return false;
    const uint64_t present = bytes.seekable()
                                 ? static_cast<uint64_t>(std::max<int64_t>(0, bytes.size() - chunk->data_offset))
                                 : uint64_t{1} << 62;
    if (chunk->wav_data_size_field) {
        bytes.overwrite(*chunk->wav_data_size_field, std::min<uint64_t>(present, 0xFFFFFFFF), 4);
        bytes.overwrite(*chunk->riff_size_field, 0xFFFFFFFF, 4);
    }
    if (chunk->rf64_data_size_field) bytes.overwrite(*chunk->rf64_data_size_field, present, 8);
    return true;
}

// Codecs that libsndfile reads as headerless data as well as in a WAV.
bool reads_raw(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return true;
    default: return false;
    }
}

// "is truncated: ..." when a seekable file holds less than its header declares.
std::string truncation(const input_bytes &bytes) {
    const std::optional<data_chunk_info> &chunk = bytes.data_chunk();
    if (!bytes.seekable() || !chunk || chunk->length_unknown) return "";
    const uint64_t present = static_cast<uint64_t>(std::max<int64_t>(0, bytes.size() - chunk->data_offset));
    if (chunk->declared_bytes <= present) return "";
    return "is truncated: its header declares " + std::to_string(chunk->declared_bytes) +
           " bytes of audio, the file holds " + std::to_string(present);
}

// Lossy codecs decode to floats, which may go past full scale; libsndfile's
// own 16-bit read of some of them wraps those around, so they are read as
// floats and clamped as float files are.
bool decodes_to_floats(int subtype) {
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_I ||
           subtype == SF_FORMAT_MPEG_LAYER_II || subtype == SF_FORMAT_MPEG_LAYER_III;
}

const std::string ogg_damaged = "is damaged or cut short (Ogg)";

// True when the last Ogg page ends exactly at the end and is marked as the
// stream's last: a file cut short, or damaged at its end, is not.
bool ogg_ends_whole(const std::string &tail) {
    for (std::size_t at = tail.rfind("OggS"); at != std::string::npos;
         at = at == 0 ? std::string::npos : tail.rfind("OggS", at - 1)) {
        if (at + 27 > tail.size() || tail[at + 4] != 0) continue;
        const auto segments = static_cast<unsigned char>(tail[at + 26]);
        if (at + 27 + segments > tail.size()) continue;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(tail[at + 27 + i]);
        if (at + 27 + segments + body != tail.size()) continue;
        return (tail[at + 5] & 0x04) != 0;
    }
    return false;
}

} // namespace

input_audio::input_audio(const std::string &path, const interruption &stop)
    : input_audio(std::make_unique<input_bytes>(path, stop), path) {}

input_audio::input_audio(int descriptor, const std::string &shown_path, const interruption &stop)
    : input_audio(std::make_unique<input_bytes>(descriptor, shown_path, stop), shown_path) {}

input_audio::input_audio(std::unique_ptr<input_bytes> bytes, const std::string &shown_path)
    : path_(shown_path == "-" ? "standard input" : shown_path), bytes_(std::move(bytes)) {
    if (const std::string problem = truncation(*bytes_); !problem.empty())
        throw std::runtime_error(path_ + ": " + problem);
    const bool read_to_end = mark_length_as_unknown(*bytes_);
    std::unique_lock<std::mutex> turn(sndfile_open_turn);
    file_ = sf_open_virtual(&input_bytes::callbacks, SFM_READ, &info_, bytes_.get());
    if (file_ == nullptr && bytes_->starts_with("OggS")) throw std::runtime_error(path_ + ": " + ogg_damaged);
    if (file_ == nullptr) throw std::runtime_error(path_ + ": " + sf_strerror(nullptr));
    // A WAV's 32-bit sizes reach only 4 GiB, so libsndfile stops there; the
    // samples of one whose length is unknown are read as headerless data from
    // the start of its data chunk, on to the end at any length.
    if (read_to_end && bytes_->data_chunk()->wav_data_size_field && reads_raw(info_.format & SF_FORMAT_SUBMASK)) {
        sf_close(file_);
        bytes_->rewind();
        SF_INFO raw{};
        raw.samplerate = info_.samplerate;
        raw.channels = info_.channels;
        raw.format = SF_FORMAT_RAW | (info_.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
        file_ = sf_open_virtual(&input_bytes::callbacks, SFM_READ, &raw, bytes_.get());
        if (file_ == nullptr) throw std::runtime_error(path_ + ": " + sf_strerror(nullptr));
        sf_count_t start = bytes_->data_chunk()->data_offset;
        sf_command(file_, SFC_SET_RAW_START_OFFSET, &start, sizeof start);
        // The offset takes effect at the next seek, which libsndfile skips
        // when it is already at the start.
        sf_seek(file_, 1, SEEK_SET);
        sf_seek(file_, 0, SEEK_SET);
        info_ = raw;
    }
    turn.unlock();
    bytes_->start_streaming();
    // SF_COUNT_MAX is libsndfile's mark for a length it could not find out,
    // e.g. an Ogg file without its last page.
    // A stream's length is unknown to libsndfile, which takes it from the
    // largest possible file for some formats.
    constexpr sf_count_t implausible_frames = sf_count_t{1} << 48;
    length_known_ =
        !read_to_end && info_.frames != SF_COUNT_MAX && (bytes_->seekable() || info_.frames < implausible_frames);
    std::string problem;
    if (info_.channels > 2)
        problem = "has " + std::to_string(info_.channels) + " channels; only mono and stereo can be processed";
    else if (info_.channels < 1)
        problem = "has no channels";
    if (!problem.empty()) {
        sf_close(file_);
        throw std::runtime_error(path_ + ": " + problem);
    }
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || decodes_to_floats(subtype)) sample_type_ = sample_type::single;
    if (subtype == SF_FORMAT_DOUBLE) sample_type_ = sample_type::double_precision;
}

input_audio::~input_audio() { sf_close(file_); }

std::optional<int64_t> input_audio::exact_frames() const {
    if (!length_known_ || (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return std::nullopt;
    return info_.frames;
}

// Floating-point samples are converted here as every host of ours converts
// them, not by libsndfile's 16-bit read, which scales by 32767.
sf_count_t input_audio::read_interleaved(int16_t *samples, int32_t frames) {
    const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(info_.channels);
    sf_count_t got = 0;
    switch (sample_type_) {
    case sample_type::integer: return sf_readf_short(file_, samples, frames);
    case sample_type::single:
        floats_.resize(count);
        got = sf_readf_float(file_, floats_.data(), frames);
        samples_from_reals(floats_.data(), samples, static_cast<std::size_t>(got * info_.channels));
        return got;
    case sample_type::double_precision:
        doubles_.resize(count);
        got = sf_readf_double(file_, doubles_.data(), frames);
        samples_from_reals(doubles_.data(), samples, static_cast<std::size_t>(got * info_.channels));
        return got;
    }
    return 0;
}

int32_t input_audio::read_stereo(int16_t *stereo, int32_t frames) {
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
    if (got == 0 && bytes_->ended_early())
        throw std::runtime_error(path_ + ": is truncated: its header declares " +
                                 std::to_string(bytes_->data_chunk()->declared_bytes) +
                                 " bytes of audio, the stream held " + std::to_string(bytes_->sample_bytes_held()));
    if (got == 0 && (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
        !ogg_ends_whole(bytes_->last_bytes(1 << 16)))
        throw std::runtime_error(path_ + ": " + ogg_damaged);
    // MP3 lengths are estimates; for the others, and for a stream whose header
    // is all there is to go by, an early end means the file was cut short.
    const bool length_is_exact = length_known_ && (info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    if (got == 0 && length_is_exact && frames_read_ < info_.frames)
        throw std::runtime_error(path_ + ": is truncated: it ends after " + std::to_string(frames_read_) + " of " +
                                 std::to_string(info_.frames) + " frames");
    return static_cast<int32_t>(got);
}

} // namespace quenvale
