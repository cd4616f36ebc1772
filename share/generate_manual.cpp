// SPDX-License-Identifier: MIT
// Writes the manual page from its template at build time, filling in the
// parameter options and the presets from the tables the command itself reads
// (the parameter table, the parser's option names, the preset table), so the
// page cannot describe another parameter, default or preset than the command.
//
// Usage: generate_manual TEMPLATE PAGE
#include "parameter_options.h"
#include "parameter_table.h"
#include "preset_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace quenvale;

// The template's lines that the generated text replaces.
constexpr const char *parameters_marker = ".\\\" generated: parameter options";
constexpr const char *presets_marker = ".\\\" generated: presets";

// Text as roff prints it: a backslash is roff's escape, and a plain hyphen
// may be printed as a dash, which a reader could not type back.
std::string roff(const std::string &text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\e";
        else if (c == '-')
            escaped += "\\-";
        else
            escaped += c;
    }
    return escaped;
}

std::string parameter_options() {
    std::string text;
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const parameter_info &info = parameter_table[i];
        const std::string short_option = short_parameter_options[i];
        text += ".TP\n.BR ";
        if (!short_option.empty()) text += roff(short_option) + " \", \" ";
        text += roff(option_name(info)) + " \" \\fIINT\\fR\"\n";
        text += roff(info.meaning) + " (default " + std::to_string(info.default_value) + ")\n";
    }
    return text;
}

std::string presets() {
    std::string text;
    for (const preset_info &preset : preset_table) {
        text += ".TP\n.B " + roff(preset.name) + "\n" + roff(preset.description) + "\n(";
        for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
            std::string name = parameter_table[i].symbol;
            for (char &c : name)
                if (c == '_') c = ' ';
            text += (i == 0 ? "" : ", ") + name + " " + std::to_string(preset.values[i]);
        }
        text += ")\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_manual TEMPLATE PAGE\n");
        return 2;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::fprintf(stderr, "generate_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    int parameters_found = 0, presets_found = 0;
    std::string line;
    while (std::getline(source, line)) {
        if (line == parameters_marker) {
            page << parameter_options();
            ++parameters_found;
        } else if (line == presets_marker) {
            page << presets();
            ++presets_found;
        } else {
            page << line << "\n";
        }
    }
    if (parameters_found != 1 || presets_found != 1) {
        std::fprintf(stderr, "generate_manual: %s needs the lines '%s' and '%s' once each\n", argv[1],
                     parameters_marker, presets_marker);
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << page.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "generate_manual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
