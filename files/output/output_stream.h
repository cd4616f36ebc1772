// SPDX-License-Identifier: MIT
// libsndfile's virtual I/O onto a descriptor that cannot seek (standard
// output, a FIFO, a device). The bytes go out in the order libsndfile first
// writes them; its later rewrite of the header, which a stream cannot take,
// is dropped. So the header goes out as the open wrote it, with the sizes
// that WAV and AU readers take as "up to the end of the stream".
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quenvale {

class output_stream {
public:
    explicit output_stream(int descriptor) : descriptor_(descriptor) {}
    output_stream(const output_stream &) = delete;
    output_stream &operator=(const output_stream &) = delete;

    // Sends the header that sf_open_virtual has written, with the sizes of
    // `frames` frames of 16-bit stereo, or for a length not known ahead
    // marked as a stream of unknown length; after it every write goes
    // straight out.
    void start(int format, std::optional<int64_t> frames);
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

    // The callbacks for sf_open_virtual, with `this` as their user data.
    static SF_VIRTUAL_IO callbacks;

private:
    int64_t write(const unsigned char *bytes, int64_t count);
    void send(const unsigned char *bytes, std::size_t count);

    int descriptor_;
    bool started_ = false;
    int error_ = 0;
    int64_t position_ = 0;
    int64_t sent_ = 0;
    std::vector<unsigned char> header_;
};

} // namespace quenvale
