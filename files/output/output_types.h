// SPDX-License-Identifier: MIT
// The formats --type names, with what each can take: whether it can go to a
// stream (a pipe, a FIFO, a device) so that it reads back whole from a pipe,
// and which sample rates its codec allows. Only formats that deliver 16-bit
// stereo in their own format are named; completion offers the same names.
#pragma once

#include <optional>
#include <string>

namespace quenvale {

// The libsndfile format --type `name` asks for (any case), or nothing.
std::optional<int> format_for_type(const std::string &name);

// "wav, rf64, ...": every name --type takes, and those that stream.
std::string type_names();
std::string streaming_type_names();

// Why `format` cannot be written at `sample_rate` in stereo, or to a stream
// when `stream`; empty when it can. `named` is how the user named the format
// ("--type caf", "out.caf").
std::string format_refusal(int format, int sample_rate, bool stream, const std::string &named);

} // namespace quenvale
