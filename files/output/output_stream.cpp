// SPDX-License-Identifier: MIT
#include "output/output_stream.h"

#include "input/data_chunk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quenvale {
namespace {

output_stream &self(void *user_data) { return *static_cast<output_stream *>(user_data); }

void put_le32(std::vector<unsigned char> &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

void put_le64(std::vector<unsigned char> &bytes, std::size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The sizes of a WAV or RF64 stream: exact when the length is known ahead;
// else, in RF64's ds64, a data size no stream reaches, which ffmpeg, sox and
// quenvale read to the end of the stream at any length (sox stops a WAV
// stream at 4 GiB, ffmpeg one marked as sox marks it at 2 GiB).
void put_riff_sizes(std::vector<unsigned char> &header, std::optional<int64_t> frames) {
    if (header.size() < 12) return;
    const bool rf64 = std::memcmp(header.data(), "RF64", 4) == 0;
    std::optional<std::size_t> ds64;
    for (std::size_t at = 12; at + 8 <= header.size();) {
        const uint32_t size = static_cast<uint32_t>(header[at + 4]) | static_cast<uint32_t>(header[at + 5]) << 8 |
                              static_cast<uint32_t>(header[at + 6]) << 16 | static_cast<uint32_t>(header[at + 7]) << 24;
        if (std::memcmp(header.data() + at, "ds64", 4) == 0 && at + 8 + 24 <= header.size()) ds64 = at;
        if (std::memcmp(header.data() + at, "data", 4) == 0) {
            const uint64_t data = frames ? static_cast<uint64_t>(*frames) * 4 : rf64_stream_data_size;
            if (!rf64) {
                put_le32(header, at + 4, static_cast<uint32_t>(data));
                put_le32(header, 4, static_cast<uint32_t>(data + at));
            } else if (ds64) {
                put_le32(header, 4, 0xFFFFFFFF);
                put_le32(header, at + 4, 0xFFFFFFFF);
                put_le64(header, *ds64 + 8, data + at); // the RIFF size
                put_le64(header, *ds64 + 16, data);     // the data size
                put_le64(header, *ds64 + 24, data / 4); // frames of 16-bit stereo
            }
            return;
        }
        at += 8 + size + (size & 1);
    }
}

// AU's data size of all ones means "unknown" in the format itself.
void mark_au_stream(std::vector<unsigned char> &header) {
    if (header.size() >= 12) std::fill(header.begin() + 8, header.begin() + 12, 0xFF);
}

} // namespace

void output_stream::start(int format, std::optional<int64_t> frames) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_RF64) put_riff_sizes(header_, frames);
    if (major == SF_FORMAT_AU) mark_au_stream(header_);
    started_ = true;
    send(header_.data(), header_.size());
    sent_ = static_cast<int64_t>(header_.size());
    header_.clear();
}

void output_stream::send(const unsigned char *bytes, std::size_t count) {
    while (count > 0 && error_ == 0) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

int64_t output_stream::write(const unsigned char *bytes, int64_t count) {
    if (!started_) {
        // The header as the open writes it, kept until start().
        const auto end = static_cast<std::size_t>(position_ + count);
        if (header_.size() < end) header_.resize(end);
        std::memcpy(header_.data() + position_, bytes, static_cast<std::size_t>(count));
    } else if (position_ + count > sent_) {
        // Only what lies past the bytes already sent can still go out.
        const int64_t skip = std::max<int64_t>(0, sent_ - position_);
        send(bytes + skip, static_cast<std::size_t>(count - skip));
        if (error_ != 0) return 0;
        sent_ = position_ + count;
    }
    position_ += count;
    return count;
}

SF_VIRTUAL_IO output_stream::callbacks = {
    [](void *user_data) -> sf_count_t {
        const output_stream &stream = self(user_data);
        return std::max(stream.sent_, static_cast<int64_t>(stream.header_.size()));
    },
    [](sf_count_t offset, int whence, void *user_data) -> sf_count_t {
        output_stream &stream = self(user_data);
        const int64_t end = std::max(stream.sent_, static_cast<int64_t>(stream.header_.size()));
        const int64_t target = whence == SEEK_SET   ? offset
                               : whence == SEEK_CUR ? stream.position_ + offset
                                                    : end + offset;
        if (target < 0) return -1;
        stream.position_ = target;
        return target;
    },
    [](void *, sf_count_t, void *) -> sf_count_t { return 0; },
    [](const void *bytes, sf_count_t count, void *user_data) -> sf_count_t {
        return self(user_data).write(static_cast<const unsigned char *>(bytes), count);
    },
    [](void *user_data) -> sf_count_t { return self(user_data).position_; },
};

} // namespace quenvale
