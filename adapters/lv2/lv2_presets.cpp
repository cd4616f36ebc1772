// SPDX-License-Identifier: MIT
#include "lv2_presets.h"

#include "lv2_ports.h"
#include "parameter_table.h"
#include "preset_table.h"

#include <sstream>

namespace quenvale::lv2 {

// Renders the shared preset table as Turtle text, once as short manifest entries and once as full
// descriptions. Both renderings walk preset_table and take each preset's subject from preset_uri,
// so a manifest entry and its description name the same resource.
std::string preset_uri(const char *name) { return std::string("urn:quenvale:preset:") + name; }

std::string preset_manifest_entries() {
    std::ostringstream ttl;
    for (const preset_info &preset : preset_table)
        ttl << "\n<" << preset_uri(preset.name) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << plugin_uri
            << "> ;\n    rdfs:label \"" << preset.label << "\" ;\n    rdfs:seeAlso <" << presets_file << "> .\n";
    return ttl.str();
}

std::string preset_descriptions() {
    std::ostringstream ttl;
    ttl << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    for (const preset_info &preset : preset_table) {
        ttl << "\n<" << preset_uri(preset.name) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << plugin_uri
            << "> ;\n    rdfs:label \"" << preset.label << "\" ;\n    rdfs:comment \"" << preset.description
            << "\" ;\n    lv2:port ";
        // Puts all ports into one lv2:port statement: the first opens with "[", the later ones
        // with " , [". Symbol and value meet by index alone, so preset.values must keep the order
        // of parameter_table.
        for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i)
            ttl << (i == 0 ? "[\n" : " , [\n") << "        lv2:symbol \"" << parameter_table[i].symbol
                << "\" ;\n        pset:value " << preset.values[i] << "\n    ]";
        ttl << " .\n";
    }
    return ttl.str();
}

} // namespace quenvale::lv2
