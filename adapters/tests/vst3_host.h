// SPDX-License-Identifier: MIT
// A VST 3 host of our own, as small as the tests need: it loads the built
// bundle's module, takes its factory, makes the component and reaches its
// processor and controller through queryInterface, and provides what a host
// passes in (streams, parameter changes, a component handler), each counting
// the references the plug-in takes so that a test can see them all returned.
#pragma once

#include "vst3_interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vst3_test {

using namespace quenvale::vst3;

// A stream over bytes in memory, handed out at most `chunk` bytes per read
// or write, as a host's file stream may.
class memory_stream final : public IBStream {
public:
    explicit memory_stream(std::vector<uint8_t> bytes = {}, int32 chunk = 1 << 30)
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override;
    uint32 QUENVALE_VST3_API addRef() override { return 1; }
    uint32 QUENVALE_VST3_API release() override { return 1; }
    tresult QUENVALE_VST3_API read(void *buffer, int32 numBytes, int32 *numBytesRead) override;
    tresult QUENVALE_VST3_API write(void *buffer, int32 numBytes, int32 *numBytesWritten) override;
    tresult QUENVALE_VST3_API seek(int64 pos, int32 mode, int64 *result) override;
    tresult QUENVALE_VST3_API tell(int64 *pos) override;

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int32 chunk_;
    std::size_t position_ = 0;
};

// One parameter's points within a block.
class value_queue final : public IParamValueQueue {
public:
    explicit value_queue(ParamID id) : id_(id) {}
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override;
    uint32 QUENVALE_VST3_API addRef() override { return 1; }
    uint32 QUENVALE_VST3_API release() override { return 1; }
    ParamID QUENVALE_VST3_API getParameterId() override { return id_; }
    int32 QUENVALE_VST3_API getPointCount() override { return static_cast<int32>(points_.size()); }
    tresult QUENVALE_VST3_API getPoint(int32 index, int32 &sampleOffset, ParamValue &value) override;
    tresult QUENVALE_VST3_API addPoint(int32 sampleOffset, ParamValue value, int32 &index) override;

private:
    ParamID id_;
    std::vector<std::pair<int32, ParamValue>> points_;
};

// A block's parameter changes: one queue per parameter, in the order first added.
class parameter_changes final : public IParameterChanges {
public:
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override;
    uint32 QUENVALE_VST3_API addRef() override { return 1; }
    uint32 QUENVALE_VST3_API release() override { return 1; }
    int32 QUENVALE_VST3_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
    IParamValueQueue *QUENVALE_VST3_API getParameterData(int32 index) override;
    IParamValueQueue *QUENVALE_VST3_API addParameterData(const ParamID &id, int32 &index) override;

    // Adds a point to the queue of `id`, which is made if need be.
    void add(ParamID id, int32 offset, ParamValue value);

private:
    std::vector<std::unique_ptr<value_queue>> queues_;
};

// Records what the controller asks of the host.
class component_handler final : public IComponentHandler {
public:
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override;
    uint32 QUENVALE_VST3_API addRef() override { return ++references_; }
    uint32 QUENVALE_VST3_API release() override { return --references_; }
    tresult QUENVALE_VST3_API beginEdit(ParamID) override { return kResultOk; }
    tresult QUENVALE_VST3_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult QUENVALE_VST3_API endEdit(ParamID) override { return kResultOk; }
    tresult QUENVALE_VST3_API restartComponent(int32 flags) override {
        restarts.push_back(flags);
        return kResultOk;
    }

    std::vector<int32> restarts;
    uint32 held_by_plugin() const { return references_ - 1; }

private:
    uint32 references_ = 1;
};

// The bundle's module, loaded once for the whole run, and its factory.
IPluginFactory *factory_under_test();
// The factory's first class ID, as hosts take it from getClassInfo.
std::vector<int8> first_class_id();

// A component made through the factory, set up as a host sets it up:
// initialized, stereo in and out, 32-bit processing, active and processing.
class plugin_instance {
public:
    plugin_instance();
    ~plugin_instance();
    plugin_instance(const plugin_instance &) = delete;
    plugin_instance &operator=(const plugin_instance &) = delete;

    IComponent *component() const { return component_; }
    IAudioProcessor *processor() const { return processor_; }
    IEditController *controller() const { return controller_; }
    IUnitInfo *units() const { return units_; }

    // One process() call on the four channels, separate or shared.
    tresult process(const float *in_left, const float *in_right, float *out_left, float *out_right, int32 frames,
                    IParameterChanges *changes);
    void reactivate();

    // Normalised through the controller, as a host converts a plain value.
    ParamValue normalised(ParamID id, double plain) { return controller_->plainParamToNormalized(id, plain); }

private:
    IComponent *component_ = nullptr;
    IAudioProcessor *processor_ = nullptr;
    IEditController *controller_ = nullptr;
    IUnitInfo *units_ = nullptr;
};

// A UTF-16 string of the interface as ASCII.
std::string narrow(const char16 *text);

} // namespace vst3_test
