// SPDX-License-Identifier: MIT
#include "output/rf64_conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvale {
namespace {

// The ds64 chunk: its tag and size, then the RIFF size, the data size, the
// frame count and an empty table.
constexpr std::size_t ds64_bytes = 8 + 28;

// Writes the lowest byte first whatever the machine's byte order: 28 in width 4 becomes 1C 00 00
// 00.
void append_le(std::vector<unsigned char> &bytes, uint64_t value, int width) {
    for (int i = 0; i < width; ++i, value >>= 8) bytes.push_back(static_cast<unsigned char>(value & 0xFF));
}

// Reads errno for the message, so nothing that may change it can come between the failing call and
// this one.
[[noreturn]] void fail(const char *what) {
    throw std::runtime_error(std::string("cannot rewrite the file as RF64: ") + what + ": " + std::strerror(errno));
}

// pread may return fewer bytes than asked, so the loop continues from where it stopped; end of
// file before `size` bytes counts as failure. The descriptor's own offset does not move.
void read_exactly(int descriptor, unsigned char *bytes, std::size_t size, int64_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = pread(descriptor, bytes + done, size - done, offset + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail("read");
        done += static_cast<std::size_t>(got);
    }
}

void write_exactly(int descriptor, const unsigned char *bytes, std::size_t size, int64_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = pwrite(descriptor, bytes + done, size - done, offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail("write");
        done += static_cast<std::size_t>(put);
    }
}

// Where the data chunk's tag is, in a header that libsndfile wrote.
std::size_t data_chunk_at(const std::vector<unsigned char> &header) {
    // Chunks start after the 12 bytes of RIFF tag, size and WAVE tag.
    for (std::size_t at = 12; at + 8 <= header.size();) {
        if (std::memcmp(header.data() + at, "data", 4) == 0) return at;
        const uint32_t size = static_cast<uint32_t>(header[at + 4]) | static_cast<uint32_t>(header[at + 5]) << 8 |
                              static_cast<uint32_t>(header[at + 6]) << 16 | static_cast<uint32_t>(header[at + 7]) << 24;
        // Chunks are padded to an even length, and the pad byte is not in the size: a 16-byte
        // chunk at 12 leads to 36, one of 15 bytes does too.
        at += 8 + size + (size & 1);
    }
    // No system call failed here, so errno is set by hand to give fail() a fitting text.
    errno = EINVAL;
    fail("no data chunk in the header");
}

} // namespace

// Works in place on a descriptor open for both reading and writing: makes room by moving the
// samples, then writes the longer header over the start. `data_bytes` is taken as given, not
// checked against the file.
void rewrite_as_rf64(int descriptor, uint64_t data_bytes) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) fail("stat");
    // The data chunk's tag and size must lie within these first 4096 bytes, or data_chunk_at
    // throws before anything is written.
    std::vector<unsigned char> header(static_cast<std::size_t>(std::min<int64_t>(status.st_size, 4096)));
    read_exactly(descriptor, header.data(), header.size(), 0);
    const std::size_t data_at = data_chunk_at(header);
    const auto samples_at = static_cast<int64_t>(data_at + 8);

    // Everything after the header moves on by the ds64 chunk, last block first.
    std::vector<unsigned char> block(1 << 20);
    // Going backwards keeps each write off bytes not yet read. With samples at 44 and a file of
    // 2500044 bytes, blocks start at 1451468, 402892 and 44.
    for (int64_t end = status.st_size; end > samples_at;) {
        const int64_t start = std::max<int64_t>(samples_at, end - static_cast<int64_t>(block.size()));
        const auto size = static_cast<std::size_t>(end - start);
        read_exactly(descriptor, block.data(), size, start);
        write_exactly(descriptor, block.data(), size, start + static_cast<int64_t>(ds64_bytes));
        end = start;
    }

    const uint64_t file_size = static_cast<uint64_t>(status.st_size) + ds64_bytes;
    std::vector<unsigned char> rf64 = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF,
                                       'W', 'A', 'V', 'E', 'd',  's',  '6',  '4'};
    append_le(rf64, 28, 4);
    // The RIFF size leaves out its own tag and size field, hence the 8.
    append_le(rf64, file_size - 8, 8);
    append_le(rf64, data_bytes, 8);
    append_le(rf64, data_bytes / 4, 8); // frames of 16-bit stereo
    append_le(rf64, 0, 4);
    // Chunks between the WAVE tag and the data chunk, such as the format, are kept as they were.
    rf64.insert(rf64.end(), header.begin() + 12, header.begin() + static_cast<long>(data_at));
    // All ones in a 32-bit size sends readers to ds64 for the real one. The new header now ends
    // exactly where the moved samples begin: for a data tag at 36, 80 bytes, or 44 + 36.
    rf64.insert(rf64.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
    write_exactly(descriptor, rf64.data(), rf64.size(), 0);
}

} // namespace quenvale
