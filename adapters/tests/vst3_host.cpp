// SPDX-License-Identifier: MIT
#include "vst3_host.h"

#include "shared_library.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vst3_test {

namespace {

// Plays the host towards a VST3 module: it loads the binary once, gets the factory from it,
// creates an instance of the first class listed and takes that through set-up, processing and
// teardown. The stream, value queue and change list are host-side objects for the plug-in to call,
// and share one helper to answer queryInterface. Parameter points go from add() into one queue per
// parameter, and process() passes the list along with the buffers. A failed set-up call throws,
// whereas process() hands its result back for the test to judge.
const quenvale::shared_library &module_under_test() {
    static const quenvale::shared_library module(QUENVALE_VST3_BINARY);
    return module;
}

void check(tresult result, const char *what) {
    if (result != kResultOk) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

// The reference that queryInterface adds passes to the caller, who must release it.
template <typename interface>
interface *query(FUnknown *object, const uid &iid) {
    void *obj = nullptr;
    check(object->queryInterface(iid.bytes, &obj), "queryInterface");
    return static_cast<interface *>(obj);
}

tresult answer_for(FUnknown *self, const TUID iid, const uid &own, void **obj) {
    if (same_uid(iid, FUnknown_iid) || same_uid(iid, own)) {
        *obj = self;
        // A pointer handed out carries its own reference, which the receiver releases later.
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

tresult memory_stream::queryInterface(const TUID iid, void **obj) { return answer_for(this, iid, IBStream_iid, obj); }

tresult memory_stream::read(void *buffer, int32 numBytes, int32 *numBytesRead) {
    if (numBytes < 0) return kInvalidArgument;
    // At most chunk_ bytes go out per call, so a reader has to loop on numBytesRead; a short read
    // still returns kResultOk. The inner min stops the unsigned subtraction from wrapping after a
    // seek past the end: 10 bytes with position_ at 15 leave 0.
    const std::size_t count = std::min({static_cast<std::size_t>(numBytes), static_cast<std::size_t>(chunk_),
                                        bytes_.size() - std::min(position_, bytes_.size())});
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

tresult memory_stream::write(void *buffer, int32 numBytes, int32 *numBytesWritten) {
    if (numBytes < 0) return kInvalidArgument;
    const std::size_t count = std::min(static_cast<std::size_t>(numBytes), static_cast<std::size_t>(chunk_));
    // Writing may start past the end: with 10 bytes held and position_ at 15, a 4-byte write grows
    // the stream to 19 and the gap is filled with zeros.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    if (numBytesWritten != nullptr) *numBytesWritten = static_cast<int32>(count);
    return kResultOk;
}

tresult memory_stream::seek(int64 pos, int32 mode, int64 *result) {
    // Any mode other than set or current counts from the end.
    const int64 base = mode == kIBSeekSet   ? 0
                       : mode == kIBSeekCur ? static_cast<int64>(position_)
                                            : static_cast<int64>(bytes_.size());
    // Only a target before the start is refused, and position_ then stays as it was; one past the
    // end is accepted.
    if (base + pos < 0) return kInvalidArgument;
    position_ = static_cast<std::size_t>(base + pos);
    if (result != nullptr) *result = static_cast<int64>(position_);
    return kResultOk;
}

tresult memory_stream::tell(int64 *pos) {
    if (pos == nullptr) return kInvalidArgument;
    *pos = static_cast<int64>(position_);
    return kResultOk;
}

tresult value_queue::queryInterface(const TUID iid, void **obj) {
    return answer_for(this, iid, IParamValueQueue_iid, obj);
}

tresult value_queue::getPoint(int32 index, int32 &sampleOffset, ParamValue &value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = points_[static_cast<std::size_t>(index)].first;
    value = points_[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

tresult value_queue::addPoint(int32 sampleOffset, ParamValue value, int32 &index) {
    // Points keep the order they were added in and are not sorted by offset, so the caller must
    // add them in ascending order.
    index = getPointCount();
    points_.emplace_back(sampleOffset, value);
    return kResultOk;
}

tresult parameter_changes::queryInterface(const TUID iid, void **obj) {
    return answer_for(this, iid, IParameterChanges_iid, obj);
}

IParamValueQueue *parameter_changes::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues_[static_cast<std::size_t>(index)].get();
}

IParamValueQueue *parameter_changes::addParameterData(const ParamID &id, int32 &index) {
    // A parameter has one queue at most: points at 250 and 310 for the same id land in the same
    // queue.
    for (std::size_t i = 0; i < queues_.size(); ++i)
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    index = getParameterCount();
    queues_.push_back(std::make_unique<value_queue>(id));
    return queues_.back().get();
}

void parameter_changes::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    // The first call writes the queue's index and the second overwrites it with the point's;
    // neither is needed here.
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult component_handler::queryInterface(const TUID iid, void **obj) {
    return answer_for(this, iid, IComponentHandler_iid, obj);
}

IPluginFactory *factory_under_test() {
    // The entry point is called once and its factory kept; if this throws, the static stays unset
    // and the next call tries again.
    static IPluginFactory *const factory = [] {
        const auto entry = module_under_test().function<GetFactoryProc>("GetPluginFactory");
        IPluginFactory *made = entry();
        if (made == nullptr) throw std::runtime_error("GetPluginFactory returned nothing");
        return made;
    }();
    return factory;
}

std::vector<int8> first_class_id() {
    PClassInfo info{};
    check(factory_under_test()->getClassInfo(0, &info), "getClassInfo");
    return {info.cid, info.cid + 16};
}

plugin_instance::plugin_instance() {
    const std::vector<int8> cid = first_class_id();
    void *obj = nullptr;
    check(factory_under_test()->createInstance(cid.data(), IComponent_iid.bytes, &obj), "createInstance");
    component_ = static_cast<IComponent *>(obj);
    check(component_->initialize(nullptr), "initialize");
    processor_ = query<IAudioProcessor>(component_, IAudioProcessor_iid);
    // The controller is queried from the component itself, so this works only with a plug-in that
    // serves both from one object.
    controller_ = query<IEditController>(component_, IEditController_iid);
    units_ = query<IUnitInfo>(component_, IUnitInfo_iid);
    SpeakerArrangement stereo_in = kStereo;
    SpeakerArrangement stereo_out = kStereo;
    // Arrangements and set-up must come before setActive, since VST3 allows them only while the
    // component is inactive.
    check(processor_->setBusArrangements(&stereo_in, 1, &stereo_out, 1), "setBusArrangements");
    ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
    check(processor_->setupProcessing(setup), "setupProcessing");
    check(component_->setActive(1), "setActive");
    check(processor_->setProcessing(1), "setProcessing");
}

plugin_instance::~plugin_instance() {
    // Results are ignored here because a destructor must not throw. The calls undo the
    // constructor's in reverse, and the interfaces are released only after terminate.
    processor_->setProcessing(0);
    component_->setActive(0);
    component_->terminate();
    units_->release();
    controller_->release();
    processor_->release();
    component_->release();
}

// Stops and restarts the same instance without repeating setupProcessing.
void plugin_instance::reactivate() {
    check(processor_->setProcessing(0), "setProcessing");
    check(component_->setActive(0), "setActive");
    check(component_->setActive(1), "setActive");
    check(processor_->setProcessing(1), "setProcessing");
}

tresult plugin_instance::process(const float *in_left, const float *in_right, float *out_left, float *out_right,
                                 int32 frames, IParameterChanges *changes) {
    // The VST3 buffer struct has no const channel pointers, so the inputs need the cast.
    float *inputs[2] = {const_cast<float *>(in_left), const_cast<float *>(in_right)};
    float *outputs[2] = {out_left, out_right};
    AudioBusBuffers in{};
    in.numChannels = 2;
    in.channelBuffers32 = inputs;
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = outputs;
    // Zeroing leaves the fields not set below, such as the output parameter changes, null.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    return processor_->process(data);
}

std::string narrow(const char16 *text) {
    std::string out;
    // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
    for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace vst3_test
