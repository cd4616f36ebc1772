// SPDX-License-Identifier: MIT
#include "plugin_library.h"

const quenvale::EffectLibrary &plugin() {
    static const quenvale::EffectLibrary library(QUENVALE_LIBRARY_PATH);
    return library;
}
