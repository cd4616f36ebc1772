// SPDX-License-Identifier: MIT
// The effect as a LADSPA plug-in: five integer controls, then stereo audio in
// and out. The descriptor is built once, at first use, from plugin_minmax.

#include "adapter_instance.h"
#include "plugin_credits.h"

#include <ladspa.h>

#include <cmath>
#include <new>

namespace {

using quenvale::adapter::audio_port;
using quenvale::adapter::audio_port_count;
using quenvale::adapter::audio_ports;
using quenvale::adapter::instance;

constexpr unsigned long port_count = PLUGIN_PARAM_COUNT + audio_port_count;

// LADSPA_PROPERTY_HARD_RT_CAPABLE only: run() allocates nothing, locks
// nothing and takes the same time for every block of a size.
constexpr LADSPA_Properties properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;

// LADSPA can only name a default as one of a few points of the range. Takes
// the one that, rounded as an integer control is, lies nearest the wanted value.
LADSPA_PortRangeHintDescriptor nearest_default(float min, float max, float wanted) {
    struct candidate {
        LADSPA_PortRangeHintDescriptor hint;
        float value;
    };
    const candidate candidates[] = {
        {LADSPA_HINT_DEFAULT_MINIMUM, min},
        {LADSPA_HINT_DEFAULT_LOW, 0.75f * min + 0.25f * max},
        {LADSPA_HINT_DEFAULT_MIDDLE, 0.5f * min + 0.5f * max},
        {LADSPA_HINT_DEFAULT_HIGH, 0.25f * min + 0.75f * max},
        {LADSPA_HINT_DEFAULT_MAXIMUM, max},
        {LADSPA_HINT_DEFAULT_0, 0.0f},
        {LADSPA_HINT_DEFAULT_1, 1.0f},
        {LADSPA_HINT_DEFAULT_100, 100.0f},
        {LADSPA_HINT_DEFAULT_440, 440.0f},
    };
    LADSPA_PortRangeHintDescriptor best = LADSPA_HINT_DEFAULT_MINIMUM;
    float best_distance = INFINITY;
    for (const candidate &c : candidates) {
        const float distance = std::fabs(std::round(c.value) - wanted);
        if (c.value >= min && c.value <= max && distance < best_distance) {
            best = c.hint;
            best_distance = distance;
        }
    }
    return best;
}

struct ladspa_plugin {
    LADSPA_PortDescriptor port_descriptors[port_count];
    const char *port_names[port_count];
    LADSPA_PortRangeHint port_hints[port_count];
    LADSPA_Descriptor descriptor;

    ladspa_plugin();
};

LADSPA_Handle instantiate(const LADSPA_Descriptor *, unsigned long) { return new (std::nothrow) instance; }

void connect_port(LADSPA_Handle handle, unsigned long port, LADSPA_Data *data) {
    auto &effect = *static_cast<instance *>(handle);
    if (port < PLUGIN_PARAM_COUNT)
        effect.connect_control(static_cast<uint32_t>(port), data);
    else if (port < port_count)
        effect.connect_audio(static_cast<audio_port>(port - PLUGIN_PARAM_COUNT), data);
}

void activate(LADSPA_Handle handle) { static_cast<instance *>(handle)->reset(); }

void run(LADSPA_Handle handle, unsigned long frames) {
    static_cast<instance *>(handle)->run(static_cast<uint32_t>(frames));
}

void cleanup(LADSPA_Handle handle) { delete static_cast<instance *>(handle); }

ladspa_plugin::ladspa_plugin() : port_descriptors{}, port_names{}, port_hints{}, descriptor{} {
    int16_t mins[PLUGIN_PARAM_COUNT];
    int16_t maxs[PLUGIN_PARAM_COUNT];
    plugin_minmax(mins, maxs);
    for (unsigned long i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        const float min = mins[i];
        const float max = maxs[i];
        port_descriptors[i] = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
        port_names[i] = quenvale::parameter_table[i].label;
        port_hints[i] = {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER |
                             nearest_default(min, max, quenvale::parameter_table[i].default_value),
                         min, max};
    }
    for (unsigned long i = 0; i < audio_port_count; ++i) {
        const unsigned long port = PLUGIN_PARAM_COUNT + i;
        port_descriptors[port] = (audio_ports[i].input ? LADSPA_PORT_INPUT : LADSPA_PORT_OUTPUT) | LADSPA_PORT_AUDIO;
        port_names[port] = audio_ports[i].name;
        port_hints[port] = {0, 0.0f, 0.0f};
    }

    // Unique IDs 1..1000 are for local use only; this one is outside them.
    descriptor.UniqueID = 4771;
    descriptor.Label = "quenvale";
    descriptor.Properties = properties;
    descriptor.Name = "Quenvale threshold-replacement delay";
    descriptor.Maker = quenvale::adapter::copyright_holder;
    descriptor.Copyright = quenvale::adapter::copyright_notice;
    descriptor.PortCount = port_count;
    descriptor.PortDescriptors = port_descriptors;
    descriptor.PortNames = port_names;
    descriptor.PortRangeHints = port_hints;
    descriptor.instantiate = instantiate;
    descriptor.connect_port = connect_port;
    descriptor.activate = activate;
    descriptor.run = run;
    descriptor.cleanup = cleanup;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor *ladspa_descriptor(unsigned long index) {
    static const ladspa_plugin plugin;
    return index == 0 ? &plugin.descriptor : nullptr;
}
