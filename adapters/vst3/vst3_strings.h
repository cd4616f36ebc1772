// SPDX-License-Identifier: MIT
// The VST 3 interface's fixed-size strings: 8-bit ones in the factory's
// class info, UTF-16 ones (String128) everywhere else. Our texts are ASCII.
#pragma once

#include "vst3_interfaces.h"

#include <cstddef>

namespace quenvale::vst3_plugin {

// Copies `text` into the `size` characters at `out`, cut to fit and always
// terminated.
template <typename character>
void copy_text(character *out, std::size_t size, const char *text) {
    std::size_t i = 0;
    for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = static_cast<character>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

template <typename character, std::size_t size>
void copy_text(character (&out)[size], const char *text) {
    copy_text(out, size, text);
}

// A String128 parameter, which arrives as a pointer.
inline void copy_string128(vst3::char16 *out, const char *text) {
    copy_text(out, sizeof(vst3::String128) / sizeof(vst3::char16), text);
}

} // namespace quenvale::vst3_plugin
