// SPDX-License-Identifier: MIT
// Writes the hosts' parameter and preset tables as JSON for the web page, so
// that the page offers the same names, defaults and presets as every other
// host of ours.
// Ranges are left out on purpose: the page asks the module's plugin_minmax.
#include "parameter_table.h"
#include "preset_table.h"

#include <cstdio>
#include <string>

namespace {

std::string json_string(const char *text) {
    std::string out = "\"";
    for (const char *c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.json\n", argv[0]);
        return 2;
    }
    std::string json = "{\"parameters\": [\n";
    for (std::size_t i = 0; i < quenvale::parameter_table.size(); ++i) {
        const quenvale::parameter_info &p = quenvale::parameter_table[i];
        json += "  {\"symbol\": " + json_string(p.symbol) + ", \"label\": " + json_string(p.label) +
                ", \"meaning\": " + json_string(p.meaning) + ", \"default\": " + std::to_string(p.default_value) + "}" +
                (i + 1 < quenvale::parameter_table.size() ? ",\n" : "\n");
    }
    json += "], \"presets\": [\n";
    for (std::size_t i = 0; i < quenvale::preset_table.size(); ++i) {
        const quenvale::preset_info &preset = quenvale::preset_table[i];
        std::string values;
        for (const int16_t value : preset.values) values += (values.empty() ? "" : ", ") + std::to_string(value);
        json += "  {\"name\": " + json_string(preset.name) + ", \"label\": " + json_string(preset.label) +
                ", \"description\": " + json_string(preset.description) + ", \"values\": [" + values + "]}" +
                (i + 1 < quenvale::preset_table.size() ? ",\n" : "\n");
    }
    json += "]}\n";
    std::FILE *file = std::fopen(argv[1], "wb");
    bool written = file && std::fwrite(json.data(), 1, json.size(), file) == json.size();
    written = file && std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
