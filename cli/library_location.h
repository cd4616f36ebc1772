// SPDX-License-Identifier: MIT
// Where the quenvale command finds the effect library it was built with.
#pragma once

#include <string>

namespace quenvale {

// The library that belongs to this executable: at the build tree's top for
// the build tree's command, in the library folder for the installed one.
// Throws when it is not there.
std::string bundled_library_path();

} // namespace quenvale
