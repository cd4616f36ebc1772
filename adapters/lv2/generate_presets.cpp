// SPDX-License-Identifier: MIT
// Writes the LV2 bundle's presets.ttl from the shared preset table at build
// time, so that the bundle's presets are the command's.
//
// Usage: generate_presets BUNDLE_DIR
#include "lv2_presets.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_presets BUNDLE_DIR\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/" + quenvale::lv2::presets_file;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << quenvale::lv2::preset_descriptions();
    file.close();
    if (!file) {
        std::fprintf(stderr, "generate_presets: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
