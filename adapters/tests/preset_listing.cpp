// SPDX-License-Identifier: MIT
// Prints the shared preset table for the host scripts, one preset a line:
// name, then its five values in parameter order, then its label.
#include "preset_table.h"

#include <cstdio>

int main() {
    for (const quenvale::preset_info &preset : quenvale::preset_table) {
        std::printf("%s", preset.name);
        for (const int16_t value : preset.values) std::printf(" %d", value);
        std::printf(" %s\n", preset.label);
    }
    return 0;
}
