// SPDX-License-Identifier: MIT
// The formats --type names, with what each can take: whether it can go to a
// stream (a pipe, a FIFO, a device) so that it reads back whole from a pipe,
// and which sample rates its codec allows. Only formats that deliver 16-bit
// stereo in their own format are named; completion offers the same names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenvale {

// The libsndfile format --type `name` asks for (any case), or nothing.
std::optional<int> format_for_type(const std::string &name);

// "wav, rf64, ...": every name --type takes, and those that stream.
std::string type_names();
std::string streaming_type_names();

// WAV's and AIFF's 32-bit sizes hold a little under 4 GiB of samples (this
// many bytes, the header's few bytes spared).
constexpr uint64_t max_32_bit_audio_bytes = 0xFFFFFFFF - 4096;

// How `format` is written for `frames` 16-bit stereo frames (nothing when the
// length is not known ahead) to a file, or to a stream when `stream`. A WAV
// becomes RF64 where its sizes cannot hold the samples: past 4 GiB, to a
// stream of unknown length (whose header goes out first), and to a file of
// unknown length once it has grown past 4 GiB.
struct written_format {
    int format;
    bool rf64_when_large = false;       // a WAV file of unknown length
    std::optional<int64_t> frames = {}; // the exact length, for a stream's header
};
written_format format_for_length(int format, std::optional<int64_t> frames, bool stream);

// The most bytes of samples `format` holds once written, or nothing when it
// holds any length.
std::optional<uint64_t> audio_byte_limit(int format);

// Why `frames` frames (16-bit stereo) cannot be written as `format`; empty
// when they can or the length is not known. `named` as below.
std::string length_refusal(int format, std::optional<int64_t> frames, const std::string &named);

// Why `format` cannot be written at `sample_rate` in stereo, or to a stream
// when `stream`; empty when it can. `named` is how the user named the format
// ("--type caf", "out.caf").
std::string format_refusal(int format, int sample_rate, bool stream, const std::string &named);

} // namespace quenvale
