// SPDX-License-Identifier: MIT
// A WAV file that grew past what its 32-bit sizes hold, rewritten as RF64 in
// place: for outputs whose length was not known when their header was written.
#pragma once

#include <cstdint>

namespace quenvale {

// Rewrites the finished WAV behind `descriptor` (seekable, read and write),
// whose data chunk holds `data_bytes` bytes of samples, as RF64: a ds64 chunk
// after the RIFF header and the samples moved on to make room. Throws
// std::runtime_error when the file cannot be read or written.
void rewrite_as_rf64(int descriptor, uint64_t data_bytes);

} // namespace quenvale
