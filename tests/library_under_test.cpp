// SPDX-License-Identifier: MIT
#include "library_under_test.h"

#include <cstdlib>

namespace {

// QUENVALE_TEST_LIBRARY runs the suites against another build of the library.
const char *library_path() {
    const char *chosen = std::getenv("QUENVALE_TEST_LIBRARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : QUENVALE_LIBRARY_PATH;
}

} // namespace

const quenvale::effect_library &library_under_test() {
    static const quenvale::effect_library library(library_path());
    return library;
}
