// SPDX-License-Identifier: MIT
#include "adapter_driver.h"

#include "parameter_table.h"
#include "shared_library.h"
#include "vst3_host.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Puts three plug-in interfaces behind adapter_driver, so that one test body can run against each
// of them. make_adapter picks the driver, whose constructor gets a ready instance with its
// controls at their defaults. The LADSPA and LV2 drivers connect the control ports once to the
// elements of controls_, so set_control only has to write a float for the next run to see it,
// while the audio ports are connected again in each run. The VST3 driver has no such ports and
// sends the values along with each process call.
constexpr uint32_t control_count = 5;

// A function-local static loads the module at the first call and keeps it until the program ends.
// The descriptors and functions taken from it lie inside the module, so they need it to stay
// loaded while a driver uses them.
const quenvale::shared_library &ladspa_module() {
    static const quenvale::shared_library module(QUENVALE_LADSPA_PATH);
    return module;
}

// The path is joined from adjacent string literals, so QUENVALE_LV2_BUNDLE must be a literal
// without a trailing slash.
const quenvale::shared_library &lv2_module() {
    static const quenvale::shared_library module(QUENVALE_LV2_BUNDLE "/quenvale.so");
    return module;
}

class ladspa_driver : public adapter_driver {
public:
    ladspa_driver() : descriptor_(ladspa_descriptor_under_test()) {
        handle_ = descriptor_.instantiate(&descriptor_, 48000);
        // A constructor that throws never gets its destructor run, so cleanup is not called with a
        // null handle.
        if (handle_ == nullptr) throw std::runtime_error("LADSPA instantiate failed");
        for (uint32_t i = 0; i < control_count; ++i) {
            controls_[i] = ladspa_default_value(descriptor_.PortRangeHints[i]);
            // The plug-in keeps this address and reads through it in later runs, so the driver
            // must stay where it is in memory while the instance lives.
            descriptor_.connect_port(handle_, i, &controls_[i]);
        }
        descriptor_.activate(handle_);
    }
    ~ladspa_driver() override { descriptor_.cleanup(handle_); }

    // The audio ports follow directly after the controls here, at 5 to 8, because this format has
    // no enabled port; in the LV2 driver they begin at 6.
    void run(const stereo_buffers &buffers, uint32_t frames) override {
        // LADSPA ports are not const, even for inputs: the host owns them.
        descriptor_.connect_port(handle_, control_count + 0, const_cast<float *>(buffers.in_left));
        descriptor_.connect_port(handle_, control_count + 1, const_cast<float *>(buffers.in_right));
        descriptor_.connect_port(handle_, control_count + 2, buffers.out_left);
        descriptor_.connect_port(handle_, control_count + 3, buffers.out_right);
        descriptor_.run(handle_, frames);
    }
    void reactivate() override { descriptor_.activate(handle_); }

private:
    const LADSPA_Descriptor &descriptor_;
    LADSPA_Handle handle_;
};

class vst3_driver : public adapter_driver {
public:
    // Held in the parameters' plain units, as in the other drivers; run converts them.
    vst3_driver() {
        for (uint32_t i = 0; i < control_count; ++i) controls_[i] = quenvale::parameter_table[i].default_value;
    }

    void run(const stereo_buffers &buffers, uint32_t frames) override {
        vst3_test::parameter_changes changes;
        // All five values are sent in every call, changed or not, at offset 0 so that they apply
        // from the first frame of the block. The list is a local that process receives by pointer,
        // so it has to live until that call returns.
        for (uint32_t i = 0; i < control_count; ++i) changes.add(i, 0, plugin_.normalised(i, controls_[i]));
        const auto result = plugin_.process(buffers.in_left, buffers.in_right, buffers.out_left, buffers.out_right,
                                            static_cast<int32_t>(frames), &changes);
        // This format reports failure by a result code, which is turned into an exception so that
        // a test cannot go on to compare output that was never rendered.
        if (result != quenvale::vst3::kResultOk) throw std::runtime_error("VST3 process failed");
    }
    void reactivate() override { plugin_.reactivate(); }

private:
    vst3_test::plugin_instance plugin_;
};

} // namespace

const char *format_name(plugin_format format) {
    switch (format) {
    case plugin_format::ladspa: return "LADSPA";
    case plugin_format::lv2: return "LV2";
    case plugin_format::vst3: return "VST3";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// The low, middle and high defaults lie a quarter, a half and three quarters of the way along a
// linear range. For bounds of 1 and 90 they are 23.25, 45.5 and 67.75, which round to 23, 46 and
// 68. The bounds themselves and the fixed values are returned without rounding.
float ladspa_default_value(const LADSPA_PortRangeHint &hint) {
    const float min = hint.LowerBound;
    const float max = hint.UpperBound;
    switch (hint.HintDescriptor & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: return min;
    case LADSPA_HINT_DEFAULT_LOW: return std::round(0.75f * min + 0.25f * max);
    case LADSPA_HINT_DEFAULT_MIDDLE: return std::round(0.5f * min + 0.5f * max);
    case LADSPA_HINT_DEFAULT_HIGH: return std::round(0.25f * min + 0.75f * max);
    case LADSPA_HINT_DEFAULT_MAXIMUM: return max;
    case LADSPA_HINT_DEFAULT_0: return 0.0f;
    case LADSPA_HINT_DEFAULT_1: return 1.0f;
    case LADSPA_HINT_DEFAULT_100: return 100.0f;
    case LADSPA_HINT_DEFAULT_440: return 440.0f;
    default: throw std::runtime_error("control port without a default");
    }
}

LADSPA_Descriptor_Function ladspa_entry() {
    return ladspa_module().function<LADSPA_Descriptor_Function>("ladspa_descriptor");
}

LV2_Descriptor_Function lv2_entry() { return lv2_module().function<LV2_Descriptor_Function>("lv2_descriptor"); }

// The reference points into the loaded module, which ladspa_module keeps for the rest of the
// program.
const LADSPA_Descriptor &ladspa_descriptor_under_test() {
    const LADSPA_Descriptor *descriptor = ladspa_entry()(0);
    if (descriptor == nullptr) throw std::runtime_error("no LADSPA descriptor 0");
    return *descriptor;
}

const LV2_Descriptor &lv2_descriptor_under_test() {
    const LV2_Descriptor *descriptor = lv2_entry()(0);
    if (descriptor == nullptr) throw std::runtime_error("no LV2 descriptor 0");
    return *descriptor;
}

lv2_driver::lv2_driver() : descriptor_(&lv2_descriptor_under_test()) {
    // LV2 takes its features as an array ended by a null pointer, so a lone null is the empty
    // list.
    const LV2_Feature *const no_features[] = {nullptr};
    handle_ = descriptor_->instantiate(descriptor_, 48000.0, QUENVALE_LV2_BUNDLE "/", no_features);
    if (handle_ == nullptr) throw std::runtime_error("LV2 instantiate failed");
    for (uint32_t i = 0; i < control_count; ++i) {
        controls_[i] = quenvale::parameter_table[i].default_value;
        descriptor_->connect_port(handle_, i, &controls_[i]);
    }
    // The enabled port comes right after the controls, at 5. It is connected once, and set_enabled
    // changes the value behind it.
    descriptor_->connect_port(handle_, control_count, &enabled_);
    // active_ is still false, so this first call skips the deactivation and only activates.
    reactivate();
}

lv2_driver::~lv2_driver() {
    deactivate();
    descriptor_->cleanup(handle_);
}

void lv2_driver::deactivate() {
    // The deactivate callback is optional in LV2, and this plug-in leaves it null. The flag is
    // cleared either way, so a second call does nothing.
    if (active_ && descriptor_->deactivate != nullptr) descriptor_->deactivate(handle_);
    active_ = false;
}

// LV2 activates only from inactive.
void lv2_driver::reactivate() {
    deactivate();
    descriptor_->activate(handle_);
    active_ = true;
}

void lv2_driver::run(const stereo_buffers &buffers, uint32_t frames) {
    descriptor_->connect_port(handle_, control_count + 1, const_cast<float *>(buffers.in_left));
    descriptor_->connect_port(handle_, control_count + 2, const_cast<float *>(buffers.in_right));
    descriptor_->connect_port(handle_, control_count + 3, buffers.out_left);
    descriptor_->connect_port(handle_, control_count + 4, buffers.out_right);
    descriptor_->run(handle_, frames);
}

std::unique_ptr<adapter_driver> make_adapter(plugin_format format) {
    switch (format) {
    case plugin_format::ladspa: return std::make_unique<ladspa_driver>();
    case plugin_format::lv2: return std::make_unique<lv2_driver>();
    case plugin_format::vst3: return std::make_unique<vst3_driver>();
    }
    throw std::invalid_argument("unknown plug-in format");
}
