// SPDX-License-Identifier: MIT
// The effect as an LV2 plug-in. Ports: the five controls, `enabled`, then
// stereo audio in and out; quenvale.ttl, generated at build time, describes them.

#include "adapter_instance.h"
#include "lv2_ports.h"

#include <lv2/core/lv2.h>

#include <new>

namespace {

using quenvale::adapter::audio_port;
using quenvale::adapter::instance;
using quenvale::lv2::audio_first_port;
using quenvale::lv2::enabled_port;

struct lv2_instance {
    instance effect;
    const float *enabled = nullptr;
};

LV2_Handle instantiate(const LV2_Descriptor *, double, const char *, const LV2_Feature *const *) {
    return new (std::nothrow) lv2_instance;
}

void connect_port(LV2_Handle handle, uint32_t port, void *data) {
    auto &plugin = *static_cast<lv2_instance *>(handle);
    auto *buffer = static_cast<float *>(data);
    if (port < PLUGIN_PARAM_COUNT)
        plugin.effect.connect_control(port, buffer);
    else if (port == enabled_port)
        plugin.enabled = buffer;
    else if (port < quenvale::lv2::port_count)
        plugin.effect.connect_audio(static_cast<audio_port>(port - audio_first_port), buffer);
}

void activate(LV2_Handle handle) { static_cast<lv2_instance *>(handle)->effect.reset(); }

// Above zero is on, as for a toggle. NaN says nothing, so it keeps the default, on.
bool is_enabled(const float *enabled) { return enabled == nullptr || !(*enabled <= 0.0f); }

void run(LV2_Handle handle, uint32_t frames) {
    auto &plugin = *static_cast<lv2_instance *>(handle);
    plugin.effect.run_bypassable(frames, is_enabled(plugin.enabled));
}

void cleanup(LV2_Handle handle) { delete static_cast<lv2_instance *>(handle); }

const void *extension_data(const char *) { return nullptr; }

constexpr LV2_Descriptor descriptor = {
    quenvale::lv2::plugin_uri, instantiate, connect_port, activate, run, nullptr, cleanup, extension_data,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
