// SPDX-License-Identifier: MIT
// Writes the LV2 bundle's manifest.ttl and quenvale.ttl. Run at build time, so
// that the ranges come from plugin_minmax, the names and defaults from the
// shared parameter table and the version from the build: nothing is copied.
//
// Usage: generate_ttl BUNDLE_DIR BINARY_NAME

#include "lv2_ports.h"
#include "lv2_presets.h"
#include "parameter_table.h"
#include "plugin_credits.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using quenvale::adapter::audio_ports;

// Builds two Turtle texts in memory and writes them into the bundle directory named on the command
// line. main first has plugin_description render the whole plug-in text, which also compares the
// defaults with the core's ranges, and only then writes manifest.ttl and quenvale.ttl. The port
// helpers each write the inside of one port's blank node and leave the brackets and separators to
// plugin_description. The three strings below are the bracketed IRIs that both texts use for the
// plug-in and its two port groups, so a subject and the references to it stay identical.
const std::string uri = std::string("<") + quenvale::lv2::plugin_uri + ">";
const std::string input_group = std::string("<") + quenvale::lv2::plugin_uri + "#in>";
const std::string output_group = std::string("<") + quenvale::lv2::plugin_uri + "#out>";

// The preset entries come last because they rely on the prefixes declared at the top. The binary
// and quenvale.ttl are relative IRIs, resolved against the manifest's own place, so the bundle can
// be moved as a whole.
std::string manifest(const std::string &binary) {
    std::ostringstream ttl;
    ttl << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        << uri << "\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n    rdfs:seeAlso <quenvale.ttl> .\n"
        << quenvale::lv2::preset_manifest_entries();
    return ttl.str();
}

// The index is the parameter's position in the table, and connect_port in the plug-in hands the
// same number to the effect as a control number. The table's strings go between quotes as they
// are, so they must not hold a quote, a backslash or a line break. The last line ends without a
// semicolon because the caller closes the node.
void control_port(std::ostream &ttl, uint32_t index, const quenvale::parameter_info &info, int min, int max) {
    ttl << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << info.symbol << "\" ;\n"
        << "        lv2:name \"" << info.label << "\" ;\n"
        << "        rdfs:comment \"" << info.meaning << "\" ;\n"
        << "        lv2:default " << info.default_value << " ;\n"
        << "        lv2:minimum " << min << " ;\n"
        << "        lv2:maximum " << max << " ;\n"
        << "        lv2:portProperty lv2:integer\n";
}

// The index is the first one after the parameters, 5 with controls at 0..4. The lv2:enabled
// designation lets a host use the port as its bypass switch, where 1 means processing.
void enabled_port(std::ostream &ttl) {
    ttl << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << quenvale::lv2::enabled_port << " ;\n"
        << "        lv2:symbol \"enabled\" ;\n"
        << "        lv2:name \"Enabled\" ;\n"
        << "        rdfs:comment \"0 passes the input through unchanged and leaves the delay lines alone\" ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:default 1 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n"
        << "        lv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0 ] , [ rdfs:label \"On\" ; rdf:value 1 ]\n";
}

// Input ports join the input group and output ports the output group, and left or right tells a
// host which channel of the pair each one is.
void audio_port(std::ostream &ttl, uint32_t index, const quenvale::adapter::audio_port_info &info) {
    ttl << "        a " << (info.input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << info.symbol << "\" ;\n"
        << "        lv2:name \"" << info.name << "\" ;\n"
        << "        pg:group " << (info.input ? input_group : output_group) << " ;\n"
        << "        lv2:designation " << (info.left ? "pg:left" : "pg:right") << "\n";
}

// Fails when a default lies outside the range the core reports.
bool plugin_description(std::ostream &ttl) {
    int16_t mins[PLUGIN_PARAM_COUNT];
    int16_t maxs[PLUGIN_PARAM_COUNT];
    plugin_minmax(mins, maxs);

    ttl << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        << input_group << "\n    a pg:StereoGroup , pg:InputGroup ;\n    lv2:symbol \"in\" ;\n"
        << "    rdfs:label \"Input\" .\n\n"
        << output_group << "\n    a pg:StereoGroup , pg:OutputGroup ;\n    lv2:symbol \"out\" ;\n"
        << "    rdfs:label \"Output\" ;\n    pg:source " << input_group << " .\n\n"
        << uri << "\n    a lv2:Plugin , lv2:DelayPlugin ;\n"
        << "    doap:name \"Quenvale\" ;\n"
        << "    doap:license <https://spdx.org/licenses/" << quenvale::adapter::license_id << "> ;\n"
        << "    rdfs:comment \"16-bit stereo threshold-replacement delay\" ;\n"
        << "    lv2:minorVersion " << QUENVALE_LV2_MINOR_VERSION << " ;\n"
        << "    lv2:microVersion " << QUENVALE_LV2_MICRO_VERSION << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput " << input_group << " ;\n"
        << "    pg:mainOutput " << output_group << " ;\n"
        << "    lv2:port [\n";

    // A default out of range is reported and the loop goes on, so one run names every such
    // parameter; the flag makes the result false at the end.
    bool defaults_in_range = true;
    for (uint32_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const quenvale::parameter_info &info = quenvale::parameter_table[i];
        if (info.default_value < mins[i] || info.default_value > maxs[i]) {
            std::fprintf(stderr, "generate_ttl: default %d of %s lies outside %d..%d\n", info.default_value,
                         info.symbol, mins[i], maxs[i]);
            defaults_in_range = false;
        }
        control_port(ttl, i, info, mins[i], maxs[i]);
        // Each control is followed by a separator, so the node for the enabled port is already
        // open when the loop ends. The audio ports put the separator in front instead, and the
        // last node is closed after them.
        ttl << "    ] , [\n";
    }
    enabled_port(ttl);
    for (uint32_t i = 0; i < audio_ports.size(); ++i) {
        ttl << "    ] , [\n";
        // The plug-in turns a port number back into an audio_port by subtracting audio_first_port,
        // so the order of this table must match that enumeration. With five controls and the
        // enabled port at 5, the first audio port is 6.
        audio_port(ttl, quenvale::lv2::audio_first_port + i, audio_ports[i]);
    }
    ttl << "    ] .\n";
    return defaults_in_range;
}

// Binary mode keeps the line ends as written on every platform. Closing before the test flushes
// the buffer, so a full disk is noticed as well as a path that cannot be opened; a failed open
// stays recorded in the stream through the later steps.
bool write_file(const std::string &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "generate_ttl: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_ttl BUNDLE_DIR BINARY_NAME\n");
        return 2;
    }
    const std::string bundle = argv[1];
    std::ostringstream description;
    // Nothing has been written yet at this point, so a default out of range leaves the files in
    // the bundle as they were.
    if (!plugin_description(description)) return 1;
    // The second file is written only if the first one was. The exit status is 2 for wrong usage
    // and 1 for any other failure, which a build step can act on.
    const bool written = write_file(bundle + "/manifest.ttl", manifest(argv[2])) &&
                         write_file(bundle + "/quenvale.ttl", description.str());
    return written ? 0 : 1;
}
