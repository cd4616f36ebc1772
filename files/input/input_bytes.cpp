// SPDX-License-Identifier: MIT
#include "input/input_bytes.h"

#include "errors.h"
#include "open_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace quenvale {
namespace {

// What a file's start is read ahead for, and the most a WAV chunk before the
// samples can be and still be kept because it describes them.
constexpr std::size_t kept_head_bytes = 1 << 16;
// The most of a stream that is kept while libsndfile reads the header, for
// the metadata before the samples (cover art, padding, comments): memory
// stays bounded, and the head grows only as far as the header reaches.
constexpr std::size_t max_stream_head_bytes = std::size_t{16} << 20;
// Enough for the last page of an Ogg stream (at most 65307 bytes).
constexpr std::size_t tail_bytes = 1 << 16;

input_bytes &self(void *user_data) { return *static_cast<input_bytes *>(user_data); }

// A read of a pipe may return less than asked; this goes on to the end, or
// until a stop is requested while it waits. libsndfile asks again after a
// short read, so once a stop is requested no read waits any more.
std::size_t read_fully(int descriptor, unsigned char *bytes, std::size_t size, const interruption &stop) {
    std::size_t done = 0;
    while (done < size && !stop.requested()) {
        const ssize_t got = ::read(descriptor, bytes + done, size - done);
        if (got < 0 && errno == EINTR && !stop.requested()) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

uint32_t little_endian_32(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Chunks that say how to read the samples; every other chunk before them is
// passed over. No such chunk is large.
bool describes_the_samples(const unsigned char *tag, uint32_t size) {
    return size <= kept_head_bytes &&
           (std::memcmp(tag, "fmt ", 4) == 0 || std::memcmp(tag, "fact", 4) == 0 || std::memcmp(tag, "ds64", 4) == 0);
}

} // namespace

input_bytes::input_bytes(const std::string &path, const interruption &stop)
    : stop_(stop), shown_path_(path), owned_(path != "-") {
    // "-", and a name of a descriptor the process holds (/dev/stdin), are
    // read through that descriptor, not opened afresh.
    const std::optional<int> named = owned_ ? descriptor_named(path) : STDIN_FILENO;
    if (named) owned_ = false;
    if (named && was_closed(*named))
        throw std::runtime_error((path == "-" ? "" : path + ": ") + standard_stream_name(*named) +
                                 " is closed; there is nothing to read");
    descriptor_ = owned_ ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : *named;
    if (descriptor_ < 0 && (errno == EMFILE || errno == ENFILE))
        throw out_of_descriptors(path + ": " + std::strerror(errno));
    if (descriptor_ < 0) throw system_failure(path + ": " + std::strerror(errno), errno);
    try {
        open_descriptor();
    } catch (...) {
        if (owned_) close(descriptor_);
        throw;
    }
}

input_bytes::input_bytes(int descriptor, const std::string &shown_path, const interruption &stop)
    : stop_(stop), shown_path_(shown_path), descriptor_(descriptor), owned_(false) {
    open_descriptor();
}

std::unique_ptr<input_bytes> input_bytes::as_stream() {
    if (lseek(descriptor_, 0, SEEK_SET) != 0) throw std::runtime_error(shown_path_ + ": " + std::strerror(errno));
    std::unique_ptr<input_bytes> stream(new input_bytes(descriptor_, shown_path_, stop_, read_forward));
    stream->owned_ = owned_;
    owned_ = false;
    return stream;
}

input_bytes::input_bytes(int descriptor, const std::string &shown_path, const interruption &stop, forward_only)
    : stop_(stop), shown_path_(shown_path), descriptor_(descriptor), owned_(false) {
    read_head();
}

input_bytes::~input_bytes() {
    if (owned_) close(descriptor_);
}

void input_bytes::open_descriptor() {
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) throw std::runtime_error(shown_path_ + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw std::runtime_error(shown_path_ + ": is a folder, not an audio file");
    seekable_ = S_ISREG(status.st_mode);
    if (seekable_) file_size_ = status.st_size;
    read_head();
}

void input_bytes::read_head() {
    skip_id3_before_container();
    // libsndfile sees a WAV through the chunks that describe its samples, a
    // file as a stream, so that the same bytes read alike either way.
    if (seekable_) head_.resize(12);
    if (seekable_) head_.resize(take(head_.data(), head_.size()));
    if (!seekable_) keep_head_up_to(0, 12);
    if (head_.size() == 12 && (starts_with("RIFF") || starts_with("RF64") || starts_with("BW64")) &&
        std::memcmp(head_.data() + 8, "WAVE", 4) == 0)
        compact_riff_head();
    if (seekable_ && !head_complete_) {
        // The read-ahead of the file's start.
        const std::size_t had = head_.size();
        head_.resize(kept_head_bytes);
        head_.resize(had + take(head_.data() + had, kept_head_bytes - had));
    }
    if (seekable_) size_ = static_cast<int64_t>(head_.size()) + std::max<int64_t>(0, file_size_ - rest_offset_);
    const byte_reader reader = [this](int64_t offset, unsigned char *bytes, std::size_t size) {
        return read_at(offset, bytes, size);
    };
    data_chunk_ = find_data_chunk(reader);
    chunked_format_ = quenvale::chunked_format(reader);
    // libsndfile reads a W64 file's samples on to the file's end, past what
    // its data chunk declares; it is shown the file up to there.
    const bool w64 = starts_with("riff");
    if (data_chunk_ && !data_chunk_->length_unknown && (!seekable_ || head_complete_ || w64))
        data_end_ = data_chunk_->declared_bytes > static_cast<uint64_t>(INT64_MAX - data_chunk_->data_offset)
                        ? INT64_MAX
                        : data_chunk_->data_offset + static_cast<int64_t>(data_chunk_->declared_bytes);
    if (seekable_ && w64 && data_end_) size_ = std::min(size_, *data_end_);
}

// An ID3v2 tag before a container is what some taggers leave; libsndfile
// would take the container's offsets from the tag's start, so the input is
// read from the container on. Before MPEG audio the tag stays, for libsndfile.
void input_bytes::skip_id3_before_container() {
    unsigned char tag[10];
    std::size_t got = 0;
    if (seekable_) got = static_cast<std::size_t>(std::max<ssize_t>(0, pread(descriptor_, tag, sizeof tag, 0)));
    if (!seekable_) {
        keep_head_up_to(0, sizeof tag);
        got = std::min(head_.size(), sizeof tag);
        std::memcpy(tag, head_.data(), got);
    }
    if (got < sizeof tag || std::memcmp(tag, "ID3", 3) != 0 || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
        return;
    const int64_t body = int64_t{tag[6]} << 21 | int64_t{tag[7]} << 14 | int64_t{tag[8]} << 7 | tag[9];
    const int64_t start = 10 + body + ((tag[5] & 0x10) != 0 ? 10 : 0);
    unsigned char magic[4] = {};
    if (seekable_ && pread(descriptor_, magic, sizeof magic, start) != sizeof magic) return;
    if (!seekable_) {
        keep_head_up_to(0, start + 4);
        if (static_cast<int64_t>(head_.size()) < start + 4) return;
        std::memcpy(magic, head_.data() + start, sizeof magic);
    }
    static const char *const containers[] = {"RIFF", "RF64", "BW64", "riff", "FORM",
                                             ".snd", "dns.", "caff", "fLaC", "OggS"};
    if (std::none_of(std::begin(containers), std::end(containers),
                     [&](const char *name) { return std::memcmp(magic, name, 4) == 0; }))
        return;
    if (seekable_) {
        rest_offset_ = std::min(start, file_size_);
        return;
    }
    // What the stream gave past the tag stays, as the start of the head.
    head_.erase(head_.begin(), head_.begin() + start);
    stream_position_ -= start;
}

// The next bytes of the input after what the head holds: read from a stream,
// or from a file at rest_offset_.
std::size_t input_bytes::take(unsigned char *bytes, std::size_t size) {
    if (!seekable_) return read_fully(descriptor_, bytes, size, stop_);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(descriptor_, bytes + done, size - done, rest_offset_);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
        rest_offset_ += got;
    }
    return done;
}

// Passes over `size` bytes after what the head holds.
bool input_bytes::pass_over(uint64_t size) {
    if (seekable_) {
        const uint64_t left = static_cast<uint64_t>(std::max<int64_t>(0, file_size_ - rest_offset_));
        rest_offset_ += static_cast<int64_t>(std::min(size, left));
        return size <= left;
    }
    unsigned char skipped[4096];
    while (size > 0) {
        const auto step = static_cast<std::size_t>(std::min<uint64_t>(size, sizeof skipped));
        if (take(skipped, step) < step) return false;
        size -= step;
    }
    return true;
}

// Reads the input's chunks up to "data", keeping the ones that describe the
// samples, and makes of them the head that libsndfile reads.
void input_bytes::compact_riff_head() {
    std::vector<unsigned char> kept(head_.begin(), head_.end());
    for (;;) {
        unsigned char header[8];
        if (take(header, sizeof header) < sizeof header) break;
        const uint32_t size = little_endian_32(header + 4);
        const bool data = std::memcmp(header, "data", 4) == 0;
        const bool keep = describes_the_samples(header, size);
        if (data || keep) kept.insert(kept.end(), header, header + sizeof header);
        if (data) break;
        const uint64_t length = uint64_t{size} + (size & 1);
        if (keep) {
            const std::size_t had = kept.size();
            kept.resize(had + length);
            const std::size_t got = take(kept.data() + had, length);
            kept.resize(had + got);
            if (got < length) break;
        } else if (!pass_over(length)) {
            break;
        }
    }
    head_ = std::move(kept);
    if (!seekable_) stream_position_ = static_cast<int64_t>(head_.size());
    head_complete_ = true;
}

std::optional<uint16_t> input_bytes::wav_format_tag() const {
    if (!head_complete_) return std::nullopt;
    static const unsigned char fmt[] = {'f', 'm', 't', ' '};
    const auto at = std::search(head_.begin() + 12, head_.end(), std::begin(fmt), std::end(fmt));
    const auto offset = static_cast<std::size_t>(at - head_.begin());
    if (offset + 10 > head_.size()) return std::nullopt;
    const auto tag = static_cast<uint16_t>(head_[offset + 8] | head_[offset + 9] << 8);
    if (tag != 0xFFFE) return tag;
    if (offset + 34 > head_.size()) return std::nullopt;
    return static_cast<uint16_t>(head_[offset + 32] | head_[offset + 33] << 8);
}

int64_t input_bytes::sample_bytes_held() const {
    return data_chunk_ ? std::max<int64_t>(0, stream_position_ - data_chunk_->data_offset) : 0;
}

// A stream's head is read as far as it is asked for, so that a live stream
// is not waited on for more than its header.
void input_bytes::keep_head_up_to(int64_t start, int64_t end) {
    // A head built from a WAV's chunks ends where the samples start; codecs
    // that decode their first block while the header is read (IMA and MS
    // ADPCM) take that block from there, and read it again after their seek
    // back to the samples' start.
    const auto held = static_cast<int64_t>(head_.size());
    const bool first_block = !streaming_ && start <= held && end - held <= static_cast<int64_t>(kept_head_bytes);
    if (head_complete_ && !first_block) return;
    const auto wanted = static_cast<std::size_t>(
        std::clamp<int64_t>(std::min(end, data_end_.value_or(INT64_MAX)), 0, max_stream_head_bytes));
    if (seekable_ || head_ended_ || start >= static_cast<int64_t>(max_stream_head_bytes) || wanted <= head_.size() ||
        stream_position_ > static_cast<int64_t>(head_.size()))
        return;
    const std::size_t had = head_.size();
    head_.resize(wanted);
    const std::size_t got = read_fully(descriptor_, head_.data() + had, wanted - had, stop_);
    keep_tail(head_.data() + had, got);
    head_.resize(had + got);
    head_ended_ = had + got < wanted;
    stream_position_ = static_cast<int64_t>(head_.size());
}

// Seekable inputs read anywhere; streams only within the kept head.
std::size_t input_bytes::read_at(int64_t offset, unsigned char *bytes, std::size_t size) {
    if (offset < 0) return 0;
    if (seekable_) return file_read_at(offset, bytes, size);
    keep_head_up_to(offset, offset + static_cast<int64_t>(size));
    if (offset >= static_cast<int64_t>(head_.size())) return 0;
    const std::size_t count = std::min(size, head_.size() - static_cast<std::size_t>(offset));
    std::memcpy(bytes, head_.data() + offset, count);
    return count;
}

// A file's bytes as libsndfile sees them: the head, then the file from
// rest_offset_ on.
std::size_t input_bytes::file_read_at(int64_t offset, unsigned char *bytes, std::size_t size) const {
    std::size_t count = 0;
    if (offset < static_cast<int64_t>(head_.size())) {
        count = std::min(size, head_.size() - static_cast<std::size_t>(offset));
        std::memcpy(bytes, head_.data() + offset, count);
    }
    if (count == size) return count;
    const int64_t from = rest_offset_ + offset + static_cast<int64_t>(count) - static_cast<int64_t>(head_.size());
    const ssize_t got = pread(descriptor_, bytes + count, size - count, from);
    return count + (got > 0 ? static_cast<std::size_t>(got) : 0);
}

void input_bytes::overwrite(int64_t offset, uint64_t value, int width) {
    for (int i = 0; i < width; ++i, value >>= 8)
        if (offset + i < static_cast<int64_t>(head_.size()))
            head_[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(value);
}

std::size_t input_bytes::read(unsigned char *bytes, std::size_t size) {
    std::size_t done = 0;
    // A WAV or W64 file ends with its samples, as a stream does: libsndfile
    // looks no further for chunks, and no decoder takes what follows as audio.
    if (seekable_ && data_end_) {
        if (position_ >= *data_end_) return 0;
        size = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(size), *data_end_ - position_));
    }
    keep_head_up_to(position_, position_ + static_cast<int64_t>(size));
    if (position_ < static_cast<int64_t>(head_.size()) || seekable_) {
        done = read_at(position_, bytes, size);
        position_ += static_cast<int64_t>(done);
        if (seekable_ || done == size) return done;
    }
    // While libsndfile reads the header it may look past the samples for more
    // chunks; a stream cannot come back from there, so it sees an end instead.
    if (!streaming_) return done;
    // Forward seeks past the head are taken here, by reading over them.
    const int64_t end = data_end_.value_or(INT64_MAX);
    unsigned char skipped[4096];
    while (stream_position_ < position_ && stream_position_ < end) {
        const auto step = static_cast<std::size_t>(std::min<int64_t>(
            {position_ - stream_position_, static_cast<int64_t>(sizeof skipped), end - stream_position_}));
        const std::size_t got = read_fully(descriptor_, skipped, step, stop_);
        keep_tail(skipped, got);
        stream_position_ += static_cast<int64_t>(got);
        if (got < step) {
            ended_early_ = data_end_.has_value() && !stop_.requested();
            return done;
        }
    }
    if (stream_position_ != position_ || position_ >= end) return done;
    const auto wanted = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(size - done), end - position_));
    const std::size_t got = read_fully(descriptor_, bytes + done, wanted, stop_);
    if (got < wanted) ended_early_ = data_end_.has_value() && !stop_.requested();
    keep_tail(bytes + done, got);
    stream_position_ += static_cast<int64_t>(got);
    position_ += static_cast<int64_t>(got);
    return done + got;
}

void input_bytes::read_rest() {
    if (seekable_) return;
    const int64_t end = data_end_.value_or(INT64_MAX);
    unsigned char rest[4096];
    bool ended = head_ended_;
    while (!ended && stream_position_ < end) {
        const auto step = static_cast<std::size_t>(std::min<int64_t>(end - stream_position_, sizeof rest));
        const std::size_t got = read_fully(descriptor_, rest, step, stop_);
        keep_tail(rest, got);
        stream_position_ += static_cast<int64_t>(got);
        ended = got < step;
    }
    if (data_end_ && stream_position_ < *data_end_ && !stop_.requested()) ended_early_ = true;
}

void input_bytes::keep_tail(const unsigned char *bytes, std::size_t count) {
    tail_.append(reinterpret_cast<const char *>(bytes), count);
    if (tail_.size() > 2 * tail_bytes) tail_.erase(0, tail_.size() - tail_bytes);
}

std::string input_bytes::last_bytes(std::size_t count) const {
    if (!seekable_) return tail_.size() > count ? tail_.substr(tail_.size() - count) : tail_;
    const int64_t start = std::max<int64_t>(0, size_ - static_cast<int64_t>(count));
    std::string bytes(static_cast<std::size_t>(size_ - start), '\0');
    bytes.resize(file_read_at(start, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size()));
    return bytes;
}

int64_t input_bytes::seek(int64_t offset, int whence) {
    int64_t target = offset;
    if (whence == SEEK_CUR) target = position_ + offset;
    if (whence == SEEK_END) {
        if (!seekable_) return -1;
        target = size_ + offset;
    }
    // A stream cannot go back past what it kept.
    if (target < 0 || (!seekable_ && target < stream_position_ && target >= static_cast<int64_t>(head_.size())))
        return -1;
    position_ = target;
    return position_;
}

SF_VIRTUAL_IO input_bytes::callbacks = {
    [](void *user_data) -> sf_count_t {
        const input_bytes &bytes = self(user_data);
        return bytes.seekable_ ? bytes.size_ : SF_COUNT_MAX;
    },
    [](sf_count_t offset, int whence, void *user_data) -> sf_count_t { return self(user_data).seek(offset, whence); },
    [](void *destination, sf_count_t count, void *user_data) -> sf_count_t {
        return static_cast<sf_count_t>(
            self(user_data).read(static_cast<unsigned char *>(destination), static_cast<std::size_t>(count)));
    },
    [](const void *, sf_count_t, void *) -> sf_count_t { return 0; },
    [](void *user_data) -> sf_count_t { return self(user_data).position_; },
};

} // namespace quenvale
