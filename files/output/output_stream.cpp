// SPDX-License-Identifier: MIT
#include "output/output_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quenvale {
namespace {

constexpr uint32_t wav_stream_data_size = 0x7FFFF000;

output_stream &self(void *user_data) { return *static_cast<output_stream *>(user_data); }

void put_le32(std::vector<unsigned char> &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The sizes that sox writes for a WAV stream of unknown length, which sox,
// ffmpeg and libsndfile all read to the end of the stream.
void mark_wav_stream(std::vector<unsigned char> &header) {
    if (header.size() < 12) return;
    for (std::size_t at = 12; at + 8 <= header.size();) {
        const uint32_t size = static_cast<uint32_t>(header[at + 4]) | static_cast<uint32_t>(header[at + 5]) << 8 |
                              static_cast<uint32_t>(header[at + 6]) << 16 | static_cast<uint32_t>(header[at + 7]) << 24;
        if (std::memcmp(header.data() + at, "data", 4) == 0) {
            put_le32(header, at + 4, wav_stream_data_size);
            put_le32(header, 4, static_cast<uint32_t>(wav_stream_data_size + at));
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

void output_stream::start(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV) mark_wav_stream(header_);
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
