// SPDX-License-Identifier: MIT
#include "input/input_audio.h"

#include "sndfile_open_turn.h"
#include "sample_conversion.h"

#include <ogg/ogg.h>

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
        // All ones would send libsndfile to a ds64 chunk that an RF64 without one lacks.
        bytes.overwrite(*chunk->wav_data_size_field, std::min<uint64_t>(present, 0xFFFFFFFE), 4);
        bytes.overwrite(*chunk->riff_size_field, 0xFFFFFFFF, 4);
    }
    if (chunk->rf64_data_size_field) bytes.overwrite(*chunk->rf64_data_size_field, present, 8);
    return true;
}

// Samples that a WAV of unknown length holds, which are read on to its end:
// PCM, floats, A-law and µ-law.
bool plain_wav_samples(std::optional<uint16_t> format_tag) {
    return format_tag == 1 || format_tag == 3 || format_tag == 6 || format_tag == 7;
}

// libsndfile takes other codecs (ADPCM, GSM) in a WAV stream only with a
// length; a file's is what it holds.
const std::string unknown_length_from_a_pipe =
    "is a WAV of unknown length whose samples are neither PCM, floats, A-law nor u-law; it can be read as a file, "
    "not from a pipe";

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

// True when the last Ogg page ends exactly at the end, is whole (its
// checksum holds) and is marked as the stream's last: a file cut short, or
// damaged at its end, is not.
bool ogg_ends_whole(const std::string &tail) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(tail.size()));
    std::copy(tail.begin(), tail.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(tail.size()));
    std::size_t at = 0;
    std::size_t whole_page_end = 0;
    bool last = false;
    ogg_page page;
    // Positive: a page whose checksum holds; negative: bytes passed over.
    for (long step = ogg_sync_pageseek(&sync, &page); step != 0; step = ogg_sync_pageseek(&sync, &page)) {
        at += static_cast<std::size_t>(step < 0 ? -step : step);
        if (step > 0) {
            whole_page_end = at;
            last = ogg_page_eos(&page) != 0;
        }
    }
    ogg_sync_clear(&sync);
    return last && whole_page_end == tail.size();
}

} // namespace

input_audio::input_audio(const std::string &path, const interruption &stop)
    : input_audio(std::make_unique<input_bytes>(path, stop), path) {}

input_audio::input_audio(int descriptor, const std::string &shown_path, const interruption &stop)
    : input_audio(std::make_unique<input_bytes>(descriptor, shown_path, stop), shown_path) {}

input_audio::input_audio(std::unique_ptr<input_bytes> bytes, const std::string &shown_path)
    : path_(shown_path == "-" ? "standard input" : shown_path), bytes_(std::move(bytes)) {
    // libsndfile would look for the samples elsewhere, where a file lets it
    // search and a stream does not.
    if (bytes_->chunked_format() && !bytes_->data_chunk())
        throw std::runtime_error(path_ + ": is damaged: its chunks lead to no audio data (" +
                                 *bytes_->chunked_format() + ")");
    // A size no offset can reach is damage, whichever way it is read; a
    // stream would otherwise hand it to libsndfile, which takes it as a
    // negative length and goes round the header for ever.
    if (const auto &chunk = bytes_->data_chunk();
        chunk && !chunk->length_unknown &&
        chunk->declared_bytes > static_cast<uint64_t>(INT64_MAX - chunk->data_offset))
        throw std::runtime_error(path_ + ": is damaged: its header declares " + std::to_string(chunk->declared_bytes) +
                                 " bytes of audio, more than any file can hold");
    if (const std::string problem = truncation(*bytes_); !problem.empty())
        throw std::runtime_error(path_ + ": " + problem);
    bool read_to_end = mark_length_as_unknown(*bytes_);
    if (read_to_end && !bytes_->seekable() && bytes_->data_chunk()->wav_data_size_field &&
        !plain_wav_samples(bytes_->wav_format_tag()))
        throw std::runtime_error(path_ + ": " + unknown_length_from_a_pipe);
    std::unique_lock<std::mutex> turn(sndfile_open_turn);
    file_ = sf_open_virtual(&input_bytes::callbacks, SFM_READ, &info_, bytes_.get());
    // The MPEG decoder reads differently where it can seek, and libsndfile
    // refuses some files for what lies past the point a stream is read to
    // when the header is read: such a file is read as a stream, so that it
    // gives what the same bytes give from a pipe.
    if (bytes_->seekable() && (file_ == nullptr || (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)) {
        sf_close(file_);
        bytes_ = bytes_->as_stream();
        read_to_end = mark_length_as_unknown(*bytes_);
        info_ = SF_INFO{};
        file_ = sf_open_virtual(&input_bytes::callbacks, SFM_READ, &info_, bytes_.get());
    }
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
    // libsndfile has recognised Vorbis; libvorbisfile reads it from the start,
    // every link of a chain, and its length is known only at the end.
    if (subtype == SF_FORMAT_VORBIS) {
        sf_close(file_);
        file_ = nullptr;
        bytes_->rewind();
        try {
            vorbis_ = std::make_unique<vorbis_input>(*bytes_);
        } catch (const std::runtime_error &problem) {
            throw std::runtime_error(path_ + ": " + problem.what());
        }
        sample_type_ = sample_type::vorbis;
        length_known_ = false;
    }
}

input_audio::~input_audio() {
    if (file_ != nullptr) sf_close(file_);
}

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
    case sample_type::vorbis:
        floats_.resize(count);
        try {
            got = vorbis_->read(floats_.data(), frames);
        } catch (const std::runtime_error &problem) {
            throw std::runtime_error(path_ + ": " + problem.what());
        }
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
    if (got < frames && file_ != nullptr && sf_error(file_) != SF_ERR_NO_ERROR)
        throw std::runtime_error(path_ + ": cannot read: " + sf_strerror(file_));
    frames_read_ += got;
    if (got == 0) bytes_->read_rest();
    // Checked at every read: some decoders (ADPCM) go on with silence where a
    // stream has ended before its declared length.
    if (bytes_->ended_early())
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
