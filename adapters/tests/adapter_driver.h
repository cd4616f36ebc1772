// SPDX-License-Identifier: MIT
// Drives a built adapter through its own format's interface, as a LADSPA,
// LV2 or VST3 host does: the shared object is loaded with dlopen, the instance made,
// every port connected, activated, run and cleaned up.
#pragma once

#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>

struct stereo_buffers {
    const float *in_left;
    const float *in_right;
    float *out_left;
    float *out_right;
};

// One plug-in instance of either format.
class adapter_driver {
public:
    virtual ~adapter_driver() = default;
    // Sets the value the control port of parameter `param` (0..4) holds.
    void set_control(int param, float value) { controls_[static_cast<std::size_t>(param)] = value; }
    // Connects the four audio ports to `buffers` and runs `frames` frames.
    virtual void run(const stereo_buffers &buffers, uint32_t frames) = 0;
    // Activates again, which empties the delay lines.
    virtual void reactivate() = 0;

protected:
    std::array<float, 5> controls_{};
};

enum class plugin_format { ladspa, lv2, vst3 };
const char *format_name(plugin_format format);
inline std::ostream &operator<<(std::ostream &out, plugin_format format) { return out << format_name(format); }

// A fresh, activated instance of the built adapter, its controls at their
// defaults (the LADSPA instance at the nearest default the format can express).
// The VST3 instance takes each call's controls as changes at its first
// frame, normalised by its controller as a host does.
std::unique_ptr<adapter_driver> make_adapter(plugin_format format);

// The default a LADSPA host derives from a port's hints, rounded as for an
// integer port; throws if the port names none.
float ladspa_default_value(const LADSPA_PortRangeHint &hint);

// The LV2 instance, whose `enabled` port the bypass tests set.
class lv2_driver : public adapter_driver {
public:
    lv2_driver();
    ~lv2_driver() override;
    void run(const stereo_buffers &buffers, uint32_t frames) override;
    void reactivate() override;
    void set_enabled(float value) { enabled_ = value; }

private:
    void deactivate();

    const LV2_Descriptor *descriptor_;
    void *handle_;
    float enabled_ = 1.0f;
    bool active_ = false;
};

// The built adapters' entry points, and their one descriptor.
LADSPA_Descriptor_Function ladspa_entry();
LV2_Descriptor_Function lv2_entry();
const LADSPA_Descriptor &ladspa_descriptor_under_test();
const LV2_Descriptor &lv2_descriptor_under_test();
