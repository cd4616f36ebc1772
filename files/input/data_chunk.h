// SPDX-License-Identifier: MIT
// Where a file's sample data starts and how many bytes its header declares,
// read straight from the header of the formats people record and exchange
// (WAV, RF64, W64, AIFF/AIFC, AU, CAF). libsndfile lowers a frame count that
// the file cannot hold without saying so, so a cut-short file is recognised
// here instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenvale {

// Reads up to `size` bytes at `offset` into `bytes`; returns how many it read.
using byte_reader = std::function<std::size_t(int64_t offset, unsigned char *bytes, std::size_t size)>;

// The data size that the command's own RF64 stream declares in its ds64
// chunk: so large that ffmpeg and sox read such a stream to its end, and one
// of the sizes that mean "unknown" here.
constexpr uint64_t rf64_stream_data_size = 0x7FFFFFFFFFFFF000;

struct data_chunk_info {
    int64_t data_offset = 0;     // first byte of the samples
    uint64_t declared_bytes = 0; // as the header states it
    // The header does not know the length: 0 or all ones in a WAV or RF64
    // (a stream, or a recorder that stopped before fixing its header), sox's
    // 0x7FFFF000 for a WAV stream, the command's own RF64 stream size, AU's
    // and CAF's own "unknown" marks. The data then runs to the end, at any
    // length; every other size is what the data holds.
    bool length_unknown = false;
    // Where the 32-bit sizes that mark a WAV stream as unknown are kept
    // (RIFF size and data size), or for RF64 the 64-bit data size in ds64.
    std::optional<int64_t> riff_size_field;
    std::optional<int64_t> wav_data_size_field;
    std::optional<int64_t> rf64_data_size_field;
};

// The data chunk of a file in one of the formats above, found by walking its
// chunks; nothing for other formats or when no data chunk is reached.
std::optional<data_chunk_info> find_data_chunk(const byte_reader &read_at);

// "WAV", "W64", "AIFF" or "CAF" when the input starts as one of the formats
// whose chunks are walked to the samples; else nothing.
std::optional<std::string> chunked_format(const byte_reader &read_at);

} // namespace quenvale
