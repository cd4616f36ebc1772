// SPDX-License-Identifier: MIT
#include "input/data_chunk.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace quenvale {
namespace {

// Headers are walked only this far; a data chunk after more is not looked for.
constexpr int max_chunks = 100000;

// The offset `size` bytes after `offset`, or nothing when a crafted size
// would take it past what a file can hold.
std::optional<int64_t> advanced(int64_t offset, uint64_t size) {
    if (size > static_cast<uint64_t>(INT64_MAX - offset)) return std::nullopt;
    return offset + static_cast<int64_t>(size);
}

uint64_t little_endian(const unsigned char *bytes, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

uint64_t big_endian(const unsigned char *bytes, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | bytes[i];
    return value;
}

bool is(const unsigned char *bytes, const char *tag) { return std::memcmp(bytes, tag, std::strlen(tag)) == 0; }

template <std::size_t size>
bool read_exactly(const byte_reader &read_at, int64_t offset, std::array<unsigned char, size> &bytes) {
    return read_at(offset, bytes.data(), size) == size;
}

// RIFF WAVE and RF64: 4-byte tag, 32-bit little-endian size, padded to even.
std::optional<data_chunk_info> riff_data(const byte_reader &read_at, bool rf64) {
    std::optional<uint64_t> ds64_data_size;
    std::optional<int64_t> ds64_field;
    int64_t offset = 12;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        std::array<unsigned char, 8> head{};
        if (!read_exactly(read_at, offset, head)) return std::nullopt;
        const uint64_t size = little_endian(head.data() + 4, 4);
        if (rf64 && is(head.data(), "ds64")) {
            std::array<unsigned char, 16> sizes{};
            if (!read_exactly(read_at, offset + 8, sizes)) return std::nullopt;
            ds64_data_size = little_endian(sizes.data() + 8, 8);
            ds64_field = offset + 16;
        }
        if (is(head.data(), "data")) {
            data_chunk_info data;
            data.data_offset = offset + 8;
            data.riff_size_field = 4;
            if (rf64 && ds64_data_size && size == 0xFFFFFFFF) {
                data.declared_bytes = *ds64_data_size;
                data.length_unknown =
                    *ds64_data_size == 0 || *ds64_data_size == ~uint64_t{0} || *ds64_data_size == rf64_stream_data_size;
                data.rf64_data_size_field = ds64_field;
            } else {
                data.declared_bytes = size;
                // 0x7FFFF000 is what sox writes to a pipe.
                data.length_unknown = size == 0 || size == 0xFFFFFFFF || size == 0x7FFFF000;
                data.wav_data_size_field = offset + 4;
            }
            return data;
        }
        offset += 8 + static_cast<int64_t>(size + (size & 1));
    }
    return std::nullopt;
}

// Sony Wave64: 16-byte GUIDs, 64-bit sizes that count the chunk's header,
// chunks aligned to 8 bytes.
std::optional<data_chunk_info> w64_data(const byte_reader &read_at) {
    static constexpr unsigned char data_guid[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                                    0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    int64_t offset = 40;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        std::array<unsigned char, 24> head{};
        if (!read_exactly(read_at, offset, head)) return std::nullopt;
        const uint64_t size = little_endian(head.data() + 16, 8);
        if (size < 24) return std::nullopt;
        if (std::memcmp(head.data(), data_guid, 16) == 0)
            return data_chunk_info{offset + 24, size - 24, false, {}, {}, {}};
        const std::optional<int64_t> next = advanced(offset, (size + 7) & ~uint64_t{7});
        if (!next || *next <= offset) return std::nullopt;
        offset = *next;
    }
    return std::nullopt;
}

// AIFF and AIFC: big-endian sizes padded to even; SSND starts with an offset
// and a block size before its samples.
std::optional<data_chunk_info> aiff_data(const byte_reader &read_at) {
    int64_t offset = 12;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        std::array<unsigned char, 16> head{};
        if (read_at(offset, head.data(), head.size()) < 8) return std::nullopt;
        const uint64_t size = big_endian(head.data() + 4, 4);
        if (is(head.data(), "SSND")) {
            const uint64_t skip = big_endian(head.data() + 8, 4);
            if (size < 8 + skip) return std::nullopt;
            return data_chunk_info{offset + 16 + static_cast<int64_t>(skip), size - 8 - skip, false, {}, {}, {}};
        }
        offset += 8 + static_cast<int64_t>(size + (size & 1));
    }
    return std::nullopt;
}

// Sun/NeXT AU: a fixed header with the data's offset and size, either byte order.
std::optional<data_chunk_info> au_data(const std::array<unsigned char, 12> &start) {
    const bool big = is(start.data(), ".snd");
    const auto field = [&](int at) {
        return big ? big_endian(start.data() + at, 4) : little_endian(start.data() + at, 4);
    };
    const uint64_t size = field(8);
    // An offset inside the 24-byte header is read as the header's end.
    const auto offset = static_cast<int64_t>(std::max<uint64_t>(field(4), 24));
    return data_chunk_info{offset, size, size == 0xFFFFFFFF, {}, {}, {}};
}

// Apple CAF: 64-bit big-endian sizes; the data chunk holds a 4-byte edit
// count before its samples and may say -1, "up to the end of the file".
std::optional<data_chunk_info> caf_data(const byte_reader &read_at) {
    int64_t offset = 8;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        std::array<unsigned char, 12> head{};
        if (!read_exactly(read_at, offset, head)) return std::nullopt;
        const uint64_t size = big_endian(head.data() + 4, 8);
        if (is(head.data(), "data")) {
            if (size == ~uint64_t{0}) return data_chunk_info{offset + 16, 0, true, {}, {}, {}};
            if (size < 4) return std::nullopt;
            return data_chunk_info{offset + 16, size - 4, false, {}, {}, {}};
        }
        const std::optional<int64_t> next = advanced(offset + 12, size);
        if (!next) return std::nullopt;
        offset = *next;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> chunked_format(const byte_reader &read_at) {
    std::array<unsigned char, 12> start{};
    if (!read_exactly(read_at, 0, start)) return std::nullopt;
    const unsigned char *tag = start.data();
    if ((is(tag, "RIFF") || is(tag, "RF64") || is(tag, "BW64")) && is(tag + 8, "WAVE")) return "WAV";
    std::array<unsigned char, 40> w64{};
    if (is(tag, "riff") && read_exactly(read_at, 0, w64) && is(w64.data() + 24, "wave")) return "W64";
    if (is(tag, "FORM") && (is(tag + 8, "AIFF") || is(tag + 8, "AIFC"))) return "AIFF";
    if (is(tag, "caff")) return "CAF";
    return std::nullopt;
}

std::optional<data_chunk_info> find_data_chunk(const byte_reader &read_at) {
    std::array<unsigned char, 12> start{};
    if (!read_exactly(read_at, 0, start)) return std::nullopt;
    const unsigned char *tag = start.data();
    if (is(tag, ".snd") || is(tag, "dns.")) return au_data(start);
    const std::optional<std::string> format = chunked_format(read_at);
    if (format == "WAV") return riff_data(read_at, !is(tag, "RIFF"));
    if (format == "W64") return w64_data(read_at);
    if (format == "AIFF") return aiff_data(read_at);
    if (format == "CAF") return caf_data(read_at);
    return std::nullopt;
}

} // namespace quenvale
