// SPDX-License-Identifier: MIT
// Where the quenvale command finds the effect library it was built with.
#pragma once

#include <string>

namespace quenvale {

// The library that belongs to this executable: beside it in a build tree, or
// where an install puts it relative to the installed executable. Throws when
// neither exists.
std::string bundled_library_path();

} // namespace quenvale
