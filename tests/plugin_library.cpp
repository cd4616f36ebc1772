// SPDX-License-Identifier: MIT
#include "plugin_library.h"

#include <cstdlib>

namespace {

// QUENVALE_TEST_LIBRARY runs the suites against another build of the library.
const char *library_path() {
    const char *chosen = std::getenv("QUENVALE_TEST_LIBRARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : QUENVALE_LIBRARY_PATH;
}

} // namespace

const quenvale::effect_library &plugin() {
    static const quenvale::effect_library library(library_path());
    return library;
}
