// SPDX-License-Identifier: MIT
#include "figures_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The option is taken out by sliding the other arguments down over it and shrinking argc, so
// figures_option_only can treat any argc above 1 as a usage error. If the option is repeated, the
// last path wins. An empty path makes write_figures succeed without opening a file.
std::string take_figures_option(int &argc, char **argv) {
    static constexpr char option[] = "--figures=";
    std::string path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, sizeof option - 1) == 0)
            path = argv[i] + sizeof option - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return path;
}

std::string figures_option_only(int argc, char **argv) {
    std::string path = take_figures_option(argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--figures=PATH]\n", argv[0]);
        std::exit(2);
    }
    return path;
}

bool write_figures(const ratio_table &table, const std::string &path) {
    if (path.empty()) return true;
    std::FILE *out = std::fopen(path.c_str(), "a");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write the figures to %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    table.print_markdown(out);
    // The error flag must be read before fclose ends the stream; fclose can still fail while
    // flushing buffered text, so both results count.
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "cannot write the figures to %s\n", path.c_str());
        return false;
    }
    return true;
}
