// SPDX-License-Identifier: MIT
// The VST 3 component. The host's audio thread calls process(); every other
// method comes from its main thread. The two share only the two packed
// words below, so that process() takes no lock and allocates nothing.

#include "vst3_plugin.h"

#include "adapter_instance.h"
#include "vst3_parameters.h"
#include "vst3_strings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quenvale::vst3_plugin {
namespace {

using namespace quenvale::vst3;

// IComponent and IEditController both name a setState and a getState, for
// different states: each base passes its pair on with a tag of its own.
struct component_side {};
// The two tags are empty but distinct types, so set_state and get_state can be overloaded on them;
// they carry no data.
struct controller_side {};

// component inherits setState twice with one signature, so a single override would replace both.
// Each instance of this template sits between one interface and component and seals its pair with
// `final`. A call through IComponent arrives at set_state(component_side, ...), and one through
// IEditController at set_state(controller_side, ...).
template <typename base, typename side>
class state_by_side : public base {
public:
    tresult QUENVALE_VST3_API setState(IBStream *state) final { return set_state(side{}, state); }
    tresult QUENVALE_VST3_API getState(IBStream *state) final { return get_state(side{}, state); }
    virtual tresult set_state(side, IBStream *state) = 0;
    virtual tresult get_state(side, IBStream *state) = 0;
};

// The five values in one word, twelve bits each as offsets from their
// minimum, with a flag above them that marks the word as holding values.
constexpr uint64_t packed_present = uint64_t{1} << 63;
// Five values take 60 bits, 0 to 59, which leaves bit 63 free for the flag. A range may have at
// most 4095 steps; a wider one would spill into its neighbour.
constexpr int packed_bits = 12;

// Values must lie within their ranges. A value below its minimum would give a negative offset,
// whose sign bits would overwrite the slots above. With a minimum of 1, a value of 5 in slot 2 is
// stored as 4 << 24.
uint64_t pack(const control_values &values, const std::array<stepped_range, parameter_count> &ranges) {
    // Without the flag, five values that all sit at their minimum would pack to 0, which pending_
    // uses for no state.
    uint64_t word = packed_present;
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        word |= static_cast<uint64_t>(values[i] - ranges[i].minimum) << (packed_bits * i);
    return word;
}

// Reverses pack() with the same ranges. The mask 0xFFF keeps one slot, so neither the neighbours
// nor the flag get into a value.
control_values unpack(uint64_t word, const std::array<stepped_range, parameter_count> &ranges) {
    control_values values{};
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i)
        values[i] = static_cast<int16_t>(ranges[i].minimum +
                                         static_cast<int32_t>((word >> (packed_bits * i)) & ((1u << packed_bits) - 1)));
    return values;
}

// Moves all `size` bytes through a stream's read or write, however many it
// takes at a time; a stream that takes none has failed.
template <typename step>
bool move_all(uint8_t *bytes, int32 size, step move) {
    // A 14-byte state from a stream that hands over 8 bytes at a time takes two calls: 8 bytes at
    // offset 0, then 6 at offset 8.
    int32 done = 0;
    while (done < size) {
        int32 moved = 0;
        // `moved` starts at 0 on each pass, so a stream that reports success without a count ends
        // the loop as a failure and doesn't spin forever.
        if (move(bytes + done, size - done, &moved) != kResultOk || moved <= 0) return false;
        done += moved;
    }
    return true;
}

// On failure the buffer may be partly filled, so callers drop it. Bytes after the first `size`
// stay in the stream.
bool read_exactly(IBStream *stream, uint8_t *bytes, int32 size) {
    return move_all(bytes, size, [stream](uint8_t *at, int32 n, int32 *moved) { return stream->read(at, n, moved); });
}

// Takes a writable pointer because IBStream::write does. On failure, part of the bytes may already
// be in the stream.
bool write_all(IBStream *stream, uint8_t *bytes, int32 size) {
    return move_all(bytes, size, [stream](uint8_t *at, int32 n, int32 *moved) { return stream->write(at, n, moved); });
}

// One object is processor, controller and unit list. It holds four FUnknown bases, one by way of
// each interface; a single override of addRef and release serves them all, so there is one count.
// The audio side works on controls_ and bypassed_, the controller side on normalised_, and the two
// meet only in published_ and pending_. The host therefore delivers a parameter change twice: to
// setParamNormalized for display and to process() for sound.
class component final : public state_by_side<IComponent, component_side>,
                        public IAudioProcessor,
                        public state_by_side<IEditController, controller_side>,
                        public IUnitInfo {
public:
    // Connects each control's address once; afterwards a new value is simply written to
    // controls_[i]. The object must stay where it is, since effect_ has been given pointers into
    // it.
    component() : ranges_(parameter_ranges()) {
        control_values defaults{};
        for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
            defaults[i] = parameter_table[i].default_value;
            effect_.connect_control(static_cast<uint32_t>(i), &controls_[i]);
        }
        apply_controls(defaults);
        // Lets getState return the defaults before the first block has run.
        published_.store(pack(defaults, ranges_));
        set_controller_values(defaults);
        // Bypass and preset start at the same 0.0 that getParameterInfo reports as their default.
        normalised_[bypass_id] = 0.0;
        normalised_[program_id] = 0.0;
    }

    // ---- FUnknown ----
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override {
        if (obj == nullptr) return kInvalidArgument;
        // Several bases lead to FUnknown and two to IPluginBase, so one path is fixed: asking for
        // FUnknown through any interface gives the same pointer, which is how COM callers tell
        // whether two pointers are one object. Each cast also matters, because *obj is a void
        // pointer and must hold the address of the base whose vtable the caller will use.
        if (same_uid(iid, FUnknown_iid) || same_uid(iid, IPluginBase_iid) || same_uid(iid, IComponent_iid))
            *obj = static_cast<IComponent *>(this);
        else if (same_uid(iid, IAudioProcessor_iid))
            *obj = static_cast<IAudioProcessor *>(this);
        else if (same_uid(iid, IEditController_iid))
            *obj = static_cast<IEditController *>(this);
        else if (same_uid(iid, IUnitInfo_iid))
            *obj = static_cast<IUnitInfo *>(this);
        else {
            *obj = nullptr;
            // Returns before addRef: a refused caller gets null and has nothing to release.
            return kNoInterface;
        }
        // The reference belongs to the caller, who gives it back with release().
        addRef();
        return kResultOk;
    }
    uint32 QUENVALE_VST3_API addRef() override { return references_.fetch_add(1) + 1; }
    uint32 QUENVALE_VST3_API release() override {
        // fetch_sub returns the count before the subtraction. Keeping the result in a local lets
        // it be returned after `delete this`, when no member may be touched.
        const uint32 left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

    // ---- IPluginBase: one for the processor and the controller ----
    tresult QUENVALE_VST3_API initialize(FUnknown *) override { return kResultOk; }
    // Gives up the host's handler here, since the host may end it before it releases this object.
    // A second call finds no handler and changes nothing.
    tresult QUENVALE_VST3_API terminate() override {
        setComponentHandler(nullptr);
        return kResultOk;
    }

    // ---- IComponent ----
    // The controller is this object: hosts find it through queryInterface.
    tresult QUENVALE_VST3_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult QUENVALE_VST3_API setIoMode(IoMode) override { return kNotImplemented; }
    // One audio bus each way and no event buses, so the direction makes no difference.
    int32 QUENVALE_VST3_API getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
    tresult QUENVALE_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo &bus) override {
        if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
        bus.mediaType = kAudio;
        bus.direction = dir;
        bus.channelCount = 2;
        copy_text(bus.name, dir == kInput ? "Stereo in" : "Stereo out");
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult QUENVALE_VST3_API getRoutingInfo(RoutingInfo &, RoutingInfo &) override { return kNotImplemented; }
    tresult QUENVALE_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool) override {
        // Only checks that the bus exists; the requested state isn't kept.
        return type == kAudio && index == 0 && (dir == kInput || dir == kOutput) ? kResultOk : kInvalidArgument;
    }
    // Activation empties the delay lines, as a fresh instance has them.
    tresult QUENVALE_VST3_API setActive(TBool state) override {
        // Switching off leaves the delay lines as they are. effect_ belongs to the audio thread,
        // so this relies on the host not running process() during the call.
        if (state != 0) effect_.reset();
        return kResultOk;
    }
    tresult set_state(component_side, IBStream *state) override {
        if (state == nullptr) return kInvalidArgument;
        // Reads and checks the whole state before storing anything: a short or refused one leaves
        // the current values in place. The controls themselves aren't touched here, as the audio
        // thread owns them; process() takes the packed word at its next block.
        state_bytes bytes{};
        if (!read_exactly(state, bytes.data(), static_cast<int32>(bytes.size()))) return kResultFalse;
        const std::optional<control_values> values = decode_state(bytes, ranges_);
        if (!values) return kResultFalse;
        const uint64_t word = pack(*values, ranges_);
        // This store comes first. In the other order process() could take the pending word, apply
        // newer points and publish them, and this store would then put the older values back.
        published_.store(word);
        pending_.store(word);
        return kResultOk;
    }
    tresult get_state(component_side, IBStream *state) override {
        if (state == nullptr) return kInvalidArgument;
        // A state set but not yet taken by process() is the newest.
        const uint64_t pending = pending_.load();
        // The flag set by pack() makes a pending state non-zero even with each value at its
        // minimum, so 0 can only mean none.
        state_bytes bytes = encode_state(unpack(pending != 0 ? pending : published_.load(), ranges_));
        return write_all(state, bytes.data(), static_cast<int32>(bytes.size())) ? kResultOk : kResultFalse;
    }

    // ---- IAudioProcessor ----
    // Stereo in and out, and nothing else.
    tresult QUENVALE_VST3_API setBusArrangements(SpeakerArrangement *inputs, int32 numIns, SpeakerArrangement *outputs,
                                                 int32 numOuts) override {
        // The pointers are tested before they are read, which the order of the && terms
        // guarantees. A refusal changes nothing, and the host can ask getBusArrangement for the
        // layout that is accepted.
        const bool stereo = numIns == 1 && numOuts == 1 && inputs != nullptr && outputs != nullptr &&
                            inputs[0] == kStereo && outputs[0] == kStereo;
        return stereo ? kResultTrue : kResultFalse;
    }
    tresult QUENVALE_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement &arr) override {
        if (index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
        arr = kStereo;
        return kResultOk;
    }
    tresult QUENVALE_VST3_API canProcessSampleSize(int32 size) override {
        // 32-bit samples only, because render_span reads channelBuffers32; process() checks the
        // size again for each block.
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 QUENVALE_VST3_API getLatencySamples() override { return 0; }
    tresult QUENVALE_VST3_API setupProcessing(ProcessSetup &setup) override {
        // Nothing from the setup is stored: process() takes the sample size and the frame count
        // from each block's data.
        return setup.symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
    }
    tresult QUENVALE_VST3_API setProcessing(TBool) override { return kResultOk; }
    tresult QUENVALE_VST3_API process(ProcessData &data) override;
    // The output offset makes silence in sound out: the tail never ends.
    uint32 QUENVALE_VST3_API getTailSamples() override { return 0xFFFFFFFFu; }

    // ---- IEditController ----
    tresult QUENVALE_VST3_API setComponentState(IBStream *state) override {
        // The controller's half of loading a state. It reads the same layout as the component's
        // set_state but updates only the values shown to the host, and the audio side isn't told.
        if (state == nullptr) return kInvalidArgument;
        state_bytes bytes{};
        if (!read_exactly(state, bytes.data(), static_cast<int32>(bytes.size()))) return kResultFalse;
        const std::optional<control_values> values = decode_state(bytes, ranges_);
        if (!values) return kResultFalse;
        // Runs only after the whole state has decoded, so a refused one leaves the displayed
        // values alone. The bypass and preset entries keep what they had.
        set_controller_values(*values);
        return kResultOk;
    }
    // The controller keeps nothing of its own beyond the component's state.
    tresult set_state(controller_side, IBStream *) override { return kResultOk; }
    tresult get_state(controller_side, IBStream *) override { return kResultOk; }
    int32 QUENVALE_VST3_API getParameterCount() override { return static_cast<int32>(parameter_count); }
    tresult QUENVALE_VST3_API getParameterInfo(int32 index, ParameterInfo &info) override;
    tresult QUENVALE_VST3_API getParamStringByValue(ParamID id, ParamValue value, String128 string) override;
    tresult QUENVALE_VST3_API getParamValueByString(ParamID id, char16 *string, ParamValue &value) override;
    ParamValue QUENVALE_VST3_API normalizedParamToPlain(ParamID id, ParamValue value) override {
        if (id >= parameter_count) return 0.0;
        // NaN gives no step, and the minimum stands in for it.
        return ranges_[id].plain(value).value_or(ranges_[id].minimum);
    }
    ParamValue QUENVALE_VST3_API plainParamToNormalized(ParamID id, ParamValue plain) override {
        return id < parameter_count ? ranges_[id].normalised(plain) : 0.0;
    }
    ParamValue QUENVALE_VST3_API getParamNormalized(ParamID id) override {
        return id < parameter_count ? normalised_[id] : 0.0;
    }
    tresult QUENVALE_VST3_API setParamNormalized(ParamID id, ParamValue value) override;
    // The handler is held, and so referenced, until replaced or terminate().
    tresult QUENVALE_VST3_API setComponentHandler(IComponentHandler *handler) override {
        // The new handler is referenced before the old one is released: when both are the same
        // object, the reverse order could drop its last reference.
        if (handler != nullptr) handler->addRef();
        if (handler_ != nullptr) handler_->release();
        handler_ = handler;
        return kResultOk;
    }
    // No view is offered, so a host has to build its controls from getParameterInfo.
    IPlugView *QUENVALE_VST3_API createView(FIDString) override { return nullptr; }

    // ---- IUnitInfo: the root unit alone, holding the preset list ----
    int32 QUENVALE_VST3_API getUnitCount() override { return 1; }
    tresult QUENVALE_VST3_API getUnitInfo(int32 index, UnitInfo &info) override {
        if (index != 0) return kInvalidArgument;
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        copy_text(info.name, "Quenvale");
        // The link to the presets: the same ID comes back from getProgramListInfo and is what
        // getProgramName expects.
        info.programListId = program_list_id;
        return kResultOk;
    }
    int32 QUENVALE_VST3_API getProgramListCount() override { return 1; }
    tresult QUENVALE_VST3_API getProgramListInfo(int32 index, ProgramListInfo &info) override {
        if (index != 0) return kInvalidArgument;
        info.id = program_list_id;
        copy_text(info.name, "Presets");
        info.programCount = program_count;
        return kResultOk;
    }
    tresult QUENVALE_VST3_API getProgramName(ProgramListID list, int32 program, String128 name) override {
        // `program` is signed, so both ends are checked before the cast; -1 would otherwise become
        // a huge index.
        if (list != program_list_id || program < 0 || program >= program_count) return kInvalidArgument;
        copy_string128(name, preset_table[static_cast<std::size_t>(program)].label);
        return kResultOk;
    }
    tresult QUENVALE_VST3_API getProgramInfo(ProgramListID, int32, FIDString, String128) override {
        return kResultFalse;
    }
    tresult QUENVALE_VST3_API hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult QUENVALE_VST3_API getProgramPitchName(ProgramListID, int32, int16, String128) override {
        return kResultFalse;
    }
    UnitID QUENVALE_VST3_API getSelectedUnit() override { return kRootUnitId; }
    tresult QUENVALE_VST3_API selectUnit(UnitID id) override {
        return id == kRootUnitId ? kResultOk : kInvalidArgument;
    }
    tresult QUENVALE_VST3_API getUnitByBus(MediaType, BusDirection, int32, int32, UnitID &unit) override {
        // There is one unit, so the answer is the same for whatever bus is asked about.
        unit = kRootUnitId;
        return kResultOk;
    }
    tresult QUENVALE_VST3_API setUnitProgramData(int32, int32, IBStream *) override { return kNotImplemented; }

private:
    // Private, so that outside code can't delete the object and release() remains the way to end
    // it. It also drops the handler of a host that never called terminate().
    ~component() {
        if (handler_ != nullptr) handler_->release();
    }

    // What process() does with one point of a parameter's queue.
    void apply_point(ParamID id, ParamValue value) {
        // Rounds to the nearest step. Bypass has one step, so 0.5 gives floor(0.5 + 0.5) = 1, on,
        // while 0.49 gives floor(0.99) = 0, off. The caller must have checked that `id` is below
        // parameter_count.
        const std::optional<int32_t> plain = ranges_[id].plain(value);
        // NaN: the control keeps its value.
        if (!plain) return;
        // A control changes alone, while a preset replaces all five and leaves bypass as it is.
        // The preset's step can serve directly as an index because its range runs from 0 to
        // program_count - 1.
        if (id < PLUGIN_PARAM_COUNT)
            controls_[id] = static_cast<float>(*plain);
        else if (id == bypass_id)
            bypassed_ = *plain != 0;
        else
            apply_controls(preset_table[static_cast<std::size_t>(*plain)].values);
    }
    void apply_controls(const control_values &values) {
        // Whole int16 values fit a float exactly, which is why current_controls() can cast them
        // back without loss.
        for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) controls_[i] = values[i];
    }
    control_values current_controls() const {
        control_values values{};
        for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) values[i] = static_cast<int16_t>(controls_[i]);
        return values;
    }
    void set_controller_values(const control_values &values) {
        // Fills only the first entries of normalised_, so bypass and preset aren't disturbed.
        for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) normalised_[i] = ranges_[i].normalised(values[i]);
    }
    // Frames [first, first + frames) of the block, with the values as they stand.
    void render_span(const ProcessData &data, int32 first, int32 frames) {
        // Relies on process() having checked the buses and their two channels.
        float *const *in = data.inputs[0].channelBuffers32;
        float *const *out = data.outputs[0].channelBuffers32;
        // The pointers move with each span, so they are connected again every time. For frames 64
        // to 99 of a block, `first` is 64 and `frames` is 36.
        effect_.connect_audio(adapter::in_left, in[0] + first);
        effect_.connect_audio(adapter::in_right, in[1] + first);
        effect_.connect_audio(adapter::out_left, out[0] + first);
        effect_.connect_audio(adapter::out_right, out[1] + first);
        // bypassed_ holds for the whole span, because points are applied only between spans.
        effect_.run_bypassable(static_cast<uint32_t>(frames), !bypassed_);
    }

    // Declared first so that it is ready when the constructor packs the defaults. Being const, it
    // can be read from both threads without synchronisation.
    const std::array<stepped_range, parameter_count> ranges_;
    // Starts at 1, the creator's reference. createInstance adds the host's through queryInterface
    // and then releases its own: a success leaves 1, and a refused interface leaves 0, which
    // deletes the object.
    std::atomic<uint32> references_{1};

    // The audio thread's.
    adapter::instance effect_;
    // effect_ holds the addresses of these elements, so they are written in place.
    std::array<float, PLUGIN_PARAM_COUNT> controls_{};
    bool bypassed_ = false;

    // Shared: the values last processed (read by getState) and a state set
    // but not yet taken (0 when none).
    std::atomic<uint64_t> published_{0};
    // process() empties this with an exchange, so a state is taken once. A second state set before
    // the next block replaces the first.
    std::atomic<uint64_t> pending_{0};

    // The main thread's: the controller's values and the host's handler.
    std::array<ParamValue, parameter_count> normalised_{};
    // Null until the host sets one, so test it before use.
    IComponentHandler *handler_ = nullptr;
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "process() shares the packed words without a lock");

// One parameter's queue, read in step with the block.
struct queue_cursor {
    // Borrowed from the host for one process() call; no reference is taken.
    IParamValueQueue *queue;
    ParamID id;
    // The index of the first point not yet applied.
    int32 next;
    int32 count;
    // INT32_MAX once the queue has no further point to give.
    int32 offset; // of point `next`
};

// A host sends one queue per parameter; more than this many are ignored.
constexpr int32 max_queues = 2 * static_cast<int32>(parameter_count);

// Takes a waiting state, gathers the queues, then alternates between applying the points that are
// due and rendering up to the next one. At the end it publishes the values for getState. Storage
// is a fixed array on the stack, and sharing goes through the two atomics.
tresult component::process(ProcessData &data) {
    // A state set since the last block, published again at once: a block
    // that ended meanwhile may have published the values it replaces.
    const uint64_t pending = pending_.exchange(0);
    if (pending != 0) {
        // Comes before the block's own points, so that automation in this block overrides the
        // loaded state.
        apply_controls(unpack(pending, ranges_));
        published_.store(pending);
    }

    const int32 frames = data.numSamples;
    if (frames < 0) return kInvalidArgument;
    // A block without frames skips the buffer checks: it may come without buffers and still has
    // its parameter changes applied below.
    if (frames > 0) {
        if (data.symbolicSampleSize != kSample32 || data.numInputs < 1 || data.numOutputs < 1 ||
            data.inputs == nullptr || data.outputs == nullptr || data.inputs[0].numChannels != 2 ||
            data.outputs[0].numChannels != 2 || data.inputs[0].channelBuffers32 == nullptr ||
            data.outputs[0].channelBuffers32 == nullptr)
            return kInvalidArgument;
        // Since silent input still gives sound, no output channel may be flagged as silent; a host
        // could skip a flagged channel.
        data.outputs[0].silenceFlags = 0;
    }

    std::array<queue_cursor, max_queues> cursors{};
    int32 queues = 0;
    if (data.inputParameterChanges != nullptr) {
        const int32 listed = data.inputParameterChanges->getParameterCount();
        for (int32 i = 0; i < listed && queues < max_queues; ++i) {
            IParamValueQueue *queue = data.inputParameterChanges->getParameterData(i);
            // Skipped queues don't use up a cursor. The ID check is what keeps ranges_[id] in
            // apply_point within its array.
            if (queue == nullptr || queue->getParameterId() >= parameter_count) continue;
            cursors[static_cast<std::size_t>(queues++)] = {queue, queue->getParameterId(), 0, queue->getPointCount(),
                                                           0};
        }
    }
    // Each point takes effect at its offset: the block is rendered in spans
    // between them. Offsets past the block take effect at its end.
    const auto advance = [](queue_cursor &cursor) {
        // Only the offset matters here; the value is read again when the point is applied.
        ParamValue ignored = 0.0;
        // A failed getPoint ends its queue just as running out does, so the later points of that
        // queue are dropped.
        if (cursor.next >= cursor.count || cursor.queue->getPoint(cursor.next, cursor.offset, ignored) != kResultOk)
            cursor.offset = INT32_MAX;
    };
    // Loads each queue's first offset, which the loop below compares at once.
    for (int32 i = 0; i < queues; ++i) advance(cursors[static_cast<std::size_t>(i)]);

    int32 done = 0;
    // With 128 frames and points at 0, 32 and 200: the first is applied, frames 0 to 31 are
    // rendered, the second is applied, and frames 32 to 127 follow, as 200 is cut to 128. The last
    // point is applied at the end, ready for the next block.
    for (;;) {
        int32 next_change = INT32_MAX;
        for (int32 i = 0; i < queues; ++i) {
            queue_cursor &cursor = cursors[static_cast<std::size_t>(i)];
            // `<=` also takes points with equal or negative offsets, and the last one applied
            // wins. The second condition clears what lies past the block; without its INT32_MAX
            // test, a finished queue would keep the loop running forever.
            while (cursor.offset <= done || (done == frames && cursor.offset != INT32_MAX)) {
                int32 offset = 0;
                ParamValue value = 0.0;
                cursor.queue->getPoint(cursor.next, offset, value);
                // Queues are handled in the host's order. When a preset and a control change at
                // the same offset, the later queue decides the control's value.
                apply_point(cursor.id, value);
                ++cursor.next;
                advance(cursor);
            }
            next_change = std::min(next_change, cursor.offset);
        }
        // Tested after the points and before rendering, so an empty block applies its changes and
        // renders nothing.
        if (done == frames) break;
        // Points at or before `done` are used up by now, so next_change lies beyond it and each
        // pass renders at least one frame.
        const int32 end = std::min(next_change, frames);
        render_span(data, done, end - done);
        done = end;
    }
    // Includes this block's automation. The controls come from clamped steps or presets, and
    // pack() needs them within their ranges.
    published_.store(pack(current_controls(), ranges_));
    return kResultOk;
}

tresult component::getParameterInfo(int32 index, ParameterInfo &info) {
    if (index < 0 || index >= static_cast<int32>(parameter_count)) return kInvalidArgument;
    // Parameters are listed in ID order, so index and ID are the same number.
    const auto id = static_cast<ParamID>(index);
    // Clears the record first: bypass and preset set no units, and their text stays empty.
    info = ParameterInfo{};
    info.id = id;
    info.stepCount = ranges_[id].steps;
    info.unitId = kRootUnitId;
    if (id < PLUGIN_PARAM_COUNT) {
        copy_text(info.title, parameter_table[id].label);
        copy_text(info.shortTitle, parameter_table[id].label);
        copy_text(info.units, control_units[id]);
        info.defaultNormalizedValue = ranges_[id].normalised(parameter_table[id].default_value);
        info.flags = ParameterInfo::kCanAutomate;
    } else if (id == bypass_id) {
        copy_text(info.title, "Bypass");
        copy_text(info.shortTitle, "Bypass");
        info.defaultNormalizedValue = 0.0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    } else {
        copy_text(info.title, "Preset");
        copy_text(info.shortTitle, "Preset");
        info.defaultNormalizedValue = 0.0;
        // The preset is marked as a program change and belongs to the root unit, which is how a
        // host connects it with the program list in IUnitInfo.
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    }
    return kResultOk;
}

tresult component::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
    if (id >= parameter_count) return kInvalidArgument;
    const std::optional<int32_t> plain = ranges_[id].plain(value);
    if (!plain) return kInvalidArgument;
    char text[16];
    // Points at the number buffer for a control, or straight at a fixed word or a preset's label,
    // which need no copy of their own.
    const char *shown = text;
    if (id < PLUGIN_PARAM_COUNT)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(*plain));
    else if (id == bypass_id)
        shown = *plain != 0 ? "On" : "Off";
    else
        shown = preset_table[static_cast<std::size_t>(*plain)].label;
    copy_string128(string, shown);
    return kResultOk;
}

tresult component::getParamValueByString(ParamID id, char16 *string, ParamValue &value) {
    if (id >= parameter_count || string == nullptr) return kInvalidArgument;
    char text[64];
    // Copies at most 63 characters and leaves room for the closing zero; a longer string is cut
    // there.
    std::size_t length = 0;
    for (; length + 1 < sizeof text && string[length] != 0; ++length) {
        // A cast to char would keep only the low byte and turn U+0141 into 'A', so such text is
        // refused.
        if (string[length] > 0x7F) return kInvalidArgument;
        text[length] = static_cast<char>(string[length]);
    }
    text[length] = '\0';
    // Only an exact label matches, capitals included, and the first match wins. A number isn't
    // accepted for a preset.
    if (id == program_id) {
        for (int32 program = 0; program < program_count; ++program)
            if (std::strcmp(text, preset_table[static_cast<std::size_t>(program)].label) == 0) {
                // The index becomes a fraction of the steps: in a list of five, entry 2 gives 2 /
                // 4 = 0.5.
                value = ranges_[id].normalised(program);
                return kResultOk;
            }
        return kInvalidArgument;
    }
    // The same words getParamStringByValue shows. Other text goes on to the number parser, so "0"
    // and "1" work as well.
    if (id == bypass_id && (std::strcmp(text, "On") == 0 || std::strcmp(text, "Off") == 0)) {
        value = text[1] == 'n' ? 1.0 : 0.0;
        return kResultOk;
    }
    char *end = nullptr;
    const long plain = std::strtol(text, &end, 10);
    // Refuses text without digits, such as an empty string, and text with anything after the
    // number, such as "12 samples". A number too large for long comes back from strtol as the
    // largest long, which the range check should then reject.
    if (end == text || *end != '\0' || plain < ranges_[id].minimum || plain > ranges_[id].minimum + ranges_[id].steps)
        return kInvalidArgument;
    value = ranges_[id].normalised(static_cast<double>(plain));
    return kResultOk;
}

// Choosing a preset sets the five controls and tells the host to read
// them again; the processor takes the same choice through process().
tresult component::setParamNormalized(ParamID id, ParamValue value) {
    if (id >= parameter_count) return kInvalidArgument;
    const std::optional<int32_t> plain = ranges_[id].plain(value);
    if (!plain) return kInvalidArgument;
    // Stores the step's exact position and not the value given: for bypass, 0.7 is kept and read
    // back as 1.0.
    normalised_[id] = ranges_[id].normalised(*plain);
    if (id == program_id) {
        // The five values are in place before the host is told, because it may call
        // getParamNormalized from inside restartComponent.
        set_controller_values(preset_table[static_cast<std::size_t>(*plain)].values);
        if (handler_ != nullptr) handler_->restartComponent(kParamValuesChanged);
    }
    return kResultOk;
}

} // namespace

// Returns null when memory runs out, which createInstance reports as kOutOfMemory. Otherwise the
// caller owns the one reference. The cast names IComponent because the conversion to FUnknown
// would be ambiguous without it.
FUnknown *create_component() { return static_cast<IComponent *>(new (std::nothrow) component); }

} // namespace quenvale::vst3_plugin
