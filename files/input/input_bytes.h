// SPDX-License-Identifier: MIT
// The bytes of an input as libsndfile's virtual I/O reads them: a regular
// file, or a stream (standard input, a FIFO, a device) read once from start to
// end. A stream keeps its first bytes so that libsndfile can look at the
// header more than once; after them it is read forward only, so memory does
// not grow with its length. Header fields can be overwritten in what
// libsndfile sees, to mark a stream's length as unknown.
#pragma once

#include "input/data_chunk.h"
#include "interruption.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenvale {

class input_bytes {
public:
    // Opens `path`, "-" for standard input; throws std::runtime_error naming
    // it when it cannot be opened or is a folder. A read that waits on a
    // stream gives up once `stop` is requested.
    input_bytes(const std::string &path, const interruption &stop);
    // Reads through `descriptor` from its start; it stays the caller's.
    input_bytes(int descriptor, const std::string &shown_path, const interruption &stop);
    ~input_bytes();
    // The same input read once from its start to its end, as a stream is,
    // through the same descriptor (which the stream takes over).
    std::unique_ptr<input_bytes> as_stream();
    input_bytes(const input_bytes &) = delete;
    input_bytes &operator=(const input_bytes &) = delete;

    bool seekable() const { return seekable_; }
    // The file's size in bytes; streams only know it at their end.
    int64_t size() const { return size_; }
    // The format whose chunks are walked to the samples (see data_chunk.h),
    // when the input is one.
    const std::optional<std::string> &chunked_format() const { return chunked_format_; }
    // A WAV's format tag (1 PCM, 3 float, 6 A-law, 7 µ-law, ...; of an
    // extensible one, its subformat's), from the fmt chunk its walk kept.
    std::optional<uint16_t> wav_format_tag() const;
    // What the start of the input declares about its sample data.
    const std::optional<data_chunk_info> &data_chunk() const { return data_chunk_; }

    // Makes libsndfile read `value` (little-endian, `width` bytes) at `offset`,
    // within the kept first bytes.
    void overwrite(int64_t offset, uint64_t value, int width);

    // True when the input begins with `magic`.
    bool starts_with(const std::string &magic) const {
        return head_.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head_.begin());
    }
    // The last `count` bytes read so far (for a file: of the file), for
    // formats whose end says whether they are whole.
    std::string last_bytes(std::size_t count) const;

    // Once the decoder has finished: reads a stream on to the end of the
    // sample data its header declares, or with no such end to its own end,
    // so that its length and last bytes are known whatever the decoder read.
    void read_rest();

    // True when a stream ended before the end of the sample data its header
    // declares; then how many bytes of samples it held.
    bool ended_early() const { return ended_early_; }
    int64_t sample_bytes_held() const;

    // Called once libsndfile has read the header: from now on a stream is
    // read on past its kept first bytes.
    void start_streaming() { streaming_ = true; }
    // Back to the start, for libsndfile to read the header once more; a
    // stream can, within its kept first bytes.
    void rewind() { position_ = 0; }

    // The callbacks for sf_open_virtual, with `this` as their user data.
    static SF_VIRTUAL_IO callbacks;

private:
    enum forward_only { read_forward };
    input_bytes(int descriptor, const std::string &shown_path, const interruption &stop, forward_only);
    void open_descriptor();
    void read_head();
    void skip_id3_before_container();
    std::size_t take(unsigned char *bytes, std::size_t size);
    bool pass_over(uint64_t size);
    void compact_riff_head();
    void keep_tail(const unsigned char *bytes, std::size_t count);
    std::size_t read(unsigned char *bytes, std::size_t size);
    void keep_head_up_to(int64_t start, int64_t end);
    std::size_t read_at(int64_t offset, unsigned char *bytes, std::size_t size);
    std::size_t file_read_at(int64_t offset, unsigned char *bytes, std::size_t size) const;
    int64_t seek(int64_t offset, int whence);

    const interruption &stop_;
    std::string shown_path_;
    int descriptor_;
    bool owned_;
    bool seekable_ = false;
    bool streaming_ = false;
    bool head_ended_ = false;    // the stream ended within its head
    bool head_complete_ = false; // the head was built from a WAV's chunks
    bool ended_early_ = false;
    // Where the sample data ends, when the header says: of a stream, and of a
    // WAV file.
    std::optional<int64_t> data_end_;
    int64_t size_ = 0; // of a file, as libsndfile sees it
    int64_t file_size_ = 0;
    int64_t rest_offset_ = 0; // where in a file the bytes after the head start
    int64_t position_ = 0;
    int64_t stream_position_ = 0; // bytes taken from a stream so far
    std::vector<unsigned char> head_;
    std::string tail_; // a stream's last bytes, up to twice tail_bytes
    std::optional<data_chunk_info> data_chunk_;
    std::optional<std::string> chunked_format_;
};

} // namespace quenvale
