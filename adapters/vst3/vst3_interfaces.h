// SPDX-License-Identifier: MIT
// The part of the VST 3 binary interface that the plug-in and its test host
// use, declared here from Steinberg's published interface reference (VST 3
// Interfaces, version 3.7 / 3.8): no file of Steinberg's SDK is used.
//
// What it follows:
// - FUnknown (the COM-like root: queryInterface, addRef, release) and the
//   interface IDs as the reference states them, four 32-bit words each. On
//   Windows an ID is laid out as a COM GUID (the first word and the next two
//   half-words little-endian); elsewhere its sixteen bytes are the words'
//   bytes, most significant first.
// - Result codes: COM's HRESULTs on Windows, the small integers elsewhere.
// - Calling convention (PLUGIN_API): __stdcall on Windows, which is what the
//   32-bit DLL's methods and GetPluginFactory need; x86-64 has one convention.
// - Structures packed to at most 8 bytes on Windows, natural elsewhere.
// - Methods in each interface in the reference's order: the vtable order.
// Interfaces: IPluginFactory, IPluginFactory2, IPluginBase, IComponent,
// IAudioProcessor, IEditController, IUnitInfo, IBStream, IParameterChanges,
// IParamValueQueue, IComponentHandler; the rest are only forward-declared.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Every interface method and the GetFactoryProc type carry this macro. On 32-bit Windows a caller
// and a callee that disagree about who clears the stack corrupt it, so an override has to repeat
// the macro.
#define QUENVALE_VST3_API __stdcall
#else
#define QUENVALE_VST3_API
#endif

namespace quenvale::vst3 {

using int8 = char;
using int16 = int16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using String128 = char16[128];
using TUID = int8[16];
using FIDString = const int8 *;

// An interface or class ID as the reference writes it.
struct uid {
    // Plain char and not zero-terminated: IDs such as FUnknown_iid contain zero bytes, so string
    // functions can't handle them. The struct is there because a function can't return a bare
    // array, and make_uid has to return one as a constant.
    int8 bytes[16];
};

// Shifts the wanted byte down and masks off the rest: byte_of(0x22888DDB, 8) is 0x8D.
constexpr int8 byte_of(uint32_t word, int shift) { return static_cast<int8>((word >> shift) & 0xFFu); }

// Turns the four words of an ID into the sixteen bytes that cross the binary interface. Both
// branches keep the last eight bytes in the same order; only the first eight differ between
// platforms.
constexpr uid make_uid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
#if defined(_WIN32)
    // The first word is reversed whole, the second one half-word at a time. For 0x22888DDB,
    // 0x156E45AE the bytes are DB 8D 88 22, then 6E 15 AE 45.
    return {{byte_of(l1, 0), byte_of(l1, 8), byte_of(l1, 16), byte_of(l1, 24), byte_of(l2, 16), byte_of(l2, 24),
             byte_of(l2, 0), byte_of(l2, 8), byte_of(l3, 24), byte_of(l3, 16), byte_of(l3, 8), byte_of(l3, 0),
             byte_of(l4, 24), byte_of(l4, 16), byte_of(l4, 8), byte_of(l4, 0)}};
#else
    // Here the same two words give 22 88 8D DB, then 15 6E 45 AE, just as they read.
    return {{byte_of(l1, 24), byte_of(l1, 16), byte_of(l1, 8), byte_of(l1, 0), byte_of(l2, 24), byte_of(l2, 16),
             byte_of(l2, 8), byte_of(l2, 0), byte_of(l3, 24), byte_of(l3, 16), byte_of(l3, 8), byte_of(l3, 0),
             byte_of(l4, 24), byte_of(l4, 16), byte_of(l4, 8), byte_of(l4, 0)}};
#endif
}

// A TUID parameter decays to a pointer, so the length of `a` can't be checked here: the caller
// must pass a non-null pointer to sixteen bytes. FIDString is the same pointer type, which lets
// createInstance compare its class ID with this function too.
inline bool same_uid(const int8 *a, const uid &b) {
    for (int i = 0; i < 16; ++i)
        if (a[i] != b.bytes[i]) return false;
    return true;
}

#if defined(_WIN32)
// tresult is signed, so the codes with the top bit set become negative after the cast. Test
// results against kResultOk and not by their sign: kResultFalse is positive here, and so are most
// failures in the other branch.
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
// The same names with other numbers: code that writes a number in place of the name would work on
// one platform only.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif
// The same value as kResultOk, used where a call answers a yes-or-no question, as
// canProcessSampleSize does; kResultFalse is the other answer.
inline constexpr tresult kResultTrue = kResultOk;

#if defined(_WIN32)
#pragma pack(push, 8)
#endif

// The root of every interface below. It has no virtual destructor on purpose of layout: one would
// add entries to the vtable and shift the methods that callers reach by position. An object is
// therefore ended by its own release(), not by deleting an interface pointer.
class FUnknown {
public:
    // On success the caller receives a reference it must release; the implementations here set
    // *obj to null when they don't know the ID.
    virtual tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) = 0;
    virtual uint32 QUENVALE_VST3_API addRef() = 0;
    // Returns the count that is left. Once it reaches zero the pointer must not be used again,
    // because a counted object may have deleted itself.
    virtual uint32 QUENVALE_VST3_API release() = 0;
};
inline constexpr uid FUnknown_iid = make_uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

// ---- The factory ----------------------------------------------------------

struct PFactoryInfo {
    // A bit for `flags`, not a value to compare with: test it with a mask.
    enum : int32 { kUnicode = 1 << 4 };
    int8 vendor[64];
    int8 url[256];
    int8 email[128];
    int32 flags;
};

// The largest int32, used as a class's cardinality to say that a host may make as many instances
// as it likes.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;

// Fixed-size text fields without pointers, so the host owns the whole record and nothing has to be
// freed. Its fields take 16 + 4 + 32 + 64 = 116 bytes.
struct PClassInfo {
    TUID cid;
    int32 cardinality;
    int8 category[32];
    int8 name[64];
};

// Begins with the same four fields as PClassInfo, in the same order, and adds to them: 116 + 4 +
// 128 + 192 = 440 bytes, which the assertion near the end of the namespace checks.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    int8 category[32];
    int8 name[64];
    uint32 classFlags;
    int8 subCategories[128];
    int8 vendor[64];
    int8 version[64];
    int8 sdkVersion[64];
};

// A host counts the classes, reads each one by an index from 0 to countClasses() - 1, and passes
// the cid it found to createInstance.
class IPluginFactory : public FUnknown {
public:
    virtual tresult QUENVALE_VST3_API getFactoryInfo(PFactoryInfo *info) = 0;
    virtual int32 QUENVALE_VST3_API countClasses() = 0;
    virtual tresult QUENVALE_VST3_API getClassInfo(int32 index, PClassInfo *info) = 0;
    // Both IDs arrive as pointers to sixteen raw bytes, despite the string type. `cid` picks the
    // class and `iid` the interface to return in *obj, with a reference the caller owns.
    virtual tresult QUENVALE_VST3_API createInstance(FIDString cid, FIDString iid, void **obj) = 0;
};
inline constexpr uid IPluginFactory_iid = make_uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

// Adds its method after the inherited ones, so the same object and vtable also serve a host that
// knows only IPluginFactory.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult QUENVALE_VST3_API getClassInfo2(int32 index, PClassInfo2 *info) = 0;
};
inline constexpr uid IPluginFactory2_iid = make_uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

// ---- Streams --------------------------------------------------------------

class IBStream : public FUnknown {
public:
    // The origin for seek(): the start, the current position or the end of the stream.
    enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // May move fewer bytes than asked, with the real number in *numBytesRead, so a caller that
    // needs a full record has to loop.
    virtual tresult QUENVALE_VST3_API read(void *buffer, int32 numBytes, int32 *numBytesRead) = 0;
    // The buffer isn't const although it is only a source, so callers need a writable pointer.
    virtual tresult QUENVALE_VST3_API write(void *buffer, int32 numBytes, int32 *numBytesWritten) = 0;
    virtual tresult QUENVALE_VST3_API seek(int64 pos, int32 mode, int64 *result) = 0;
    virtual tresult QUENVALE_VST3_API tell(int64 *pos) = 0;
};
inline constexpr uid IBStream_iid = make_uid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- The component --------------------------------------------------------

class IPluginBase : public FUnknown {
public:
    // Called before the object is used, with terminate() as its counterpart. An object that is
    // both component and controller inherits this pair twice and can answer both with one
    // override.
    virtual tresult QUENVALE_VST3_API initialize(FUnknown *context) = 0;
    virtual tresult QUENVALE_VST3_API terminate() = 0;
};
inline constexpr uid IPluginBase_iid = make_uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
// The media type and the direction together choose a list of buses, and an index then counts
// within that list: audio input 0 and audio output 0 are different buses.
enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };

struct BusInfo {
    // Set in `flags` for a bus that should be on from the start, before activateBus is called.
    enum : uint32 { kDefaultActive = 1 << 0 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    // 128 UTF-16 units, 256 bytes, counting the closing zero.
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// The processing half's setup: buses, activation and saved state. Its setState and getState have
// the same signatures as those of IEditController, so a class that derives from both needs a way
// to tell them apart.
class IComponent : public IPluginBase {
public:
    virtual tresult QUENVALE_VST3_API getControllerClassId(TUID classId) = 0;
    virtual tresult QUENVALE_VST3_API setIoMode(IoMode mode) = 0;
    virtual int32 QUENVALE_VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult QUENVALE_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo &bus) = 0;
    virtual tresult QUENVALE_VST3_API getRoutingInfo(RoutingInfo &inInfo, RoutingInfo &outInfo) = 0;
    virtual tresult QUENVALE_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult QUENVALE_VST3_API setActive(TBool state) = 0;
    virtual tresult QUENVALE_VST3_API setState(IBStream *state) = 0;
    virtual tresult QUENVALE_VST3_API getState(IBStream *state) = 0;
};
inline constexpr uid IComponent_iid = make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- Processing -----------------------------------------------------------

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;

// One bit for each speaker, so a layout is an OR of bits: kStereo is 1 | 2 = 3. kMono is a bit of
// its own, 1 << 19 = 524288, and not the left speaker alone.
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
inline constexpr SpeakerArrangement kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
inline constexpr SpeakerArrangement kMono = kSpeakerM;

enum : int32 { kSample32 = 0, kSample64 = 1 };
enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    // The three int32 fields end at byte 12, so four bytes of padding put this at 16. A target
    // that aligns doubles to 4 would place it at 12 and fail the assertion below.
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, bit 0 for channel 0; a set bit says that the channel holds only
    // silence.
    uint64 silenceFlags;
    // Both members share one pointer, and symbolicSampleSize in ProcessData says which is valid.
    // Reading the other would treat the samples as the wrong type.
    union {
        Sample32 **channelBuffers32;
        Sample64 **channelBuffers64;
    };
};

// The changes of one parameter within one block: points with an offset in samples and a normalised
// value.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID QUENVALE_VST3_API getParameterId() = 0;
    virtual int32 QUENVALE_VST3_API getPointCount() = 0;
    // Returns the offset and the value through references, so look at the result before relying on
    // them.
    virtual tresult QUENVALE_VST3_API getPoint(int32 index, int32 &sampleOffset, ParamValue &value) = 0;
    virtual tresult QUENVALE_VST3_API addPoint(int32 sampleOffset, ParamValue value, int32 &index) = 0;
};
inline constexpr uid IParamValueQueue_iid = make_uid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

// Holds one queue per changed parameter. The index here is a position in this list, not a
// parameter ID; the queue itself gives the ID.
class IParameterChanges : public FUnknown {
public:
    virtual int32 QUENVALE_VST3_API getParameterCount() = 0;
    virtual IParamValueQueue *QUENVALE_VST3_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue *QUENVALE_VST3_API addParameterData(const ParamID &id, int32 &index) = 0;
};
inline constexpr uid IParameterChanges_iid = make_uid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

class IEventList;
struct ProcessContext;

// What the host passes for one block. The pointers are the host's and are meant for the length of
// the process() call.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // Can be 0, when the host has only parameter changes to deliver and no audio.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers *inputs;
    AudioBusBuffers *outputs;
    // Null when the host has no changes to pass.
    IParameterChanges *inputParameterChanges;
    IParameterChanges *outputParameterChanges;
    IEventList *inputEvents;
    IEventList *outputEvents;
    ProcessContext *processContext;
};

class IAudioProcessor : public FUnknown {
public:
    virtual tresult QUENVALE_VST3_API setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                                         SpeakerArrangement *outputs, int32 numOuts) = 0;
    virtual tresult QUENVALE_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement &arr) = 0;
    virtual tresult QUENVALE_VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 QUENVALE_VST3_API getLatencySamples() = 0;
    virtual tresult QUENVALE_VST3_API setupProcessing(ProcessSetup &setup) = 0;
    virtual tresult QUENVALE_VST3_API setProcessing(TBool state) = 0;
    // Runs on the audio thread, so an implementation should neither block nor allocate.
    virtual tresult QUENVALE_VST3_API process(ProcessData &data) = 0;
    virtual uint32 QUENVALE_VST3_API getTailSamples() = 0;
};
inline constexpr uid IAudioProcessor_iid = make_uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// ---- The controller -------------------------------------------------------

using UnitID = int32;
using ProgramListID = int32;
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
// Marks a unit without a program list, so a real list needs another ID.
inline constexpr ProgramListID kNoProgramListId = -1;

struct ParameterInfo {
    // Bits that combine in `flags`: an automatable bypass is 1 | 65536 = 65537.
    enum : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // The number of steps, one less than the number of values: a switch has 1 and a list of five
    // entries has 4.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Bits for restartComponent, which may be combined in one call.
enum : int32 { kReloadComponent = 1 << 0, kIoChanged = 1 << 1, kParamValuesChanged = 1 << 2 };

// The host's side, called by the controller. A user's edit is reported as beginEdit, performEdit
// as often as needed, then endEdit; restartComponent asks the host to read again what the flags
// name.
class IComponentHandler : public FUnknown {
public:
    virtual tresult QUENVALE_VST3_API beginEdit(ParamID id) = 0;
    virtual tresult QUENVALE_VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult QUENVALE_VST3_API endEdit(ParamID id) = 0;
    virtual tresult QUENVALE_VST3_API restartComponent(int32 flags) = 0;
};
inline constexpr uid IComponentHandler_iid = make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

class IPlugView;

class IEditController : public IPluginBase {
public:
    // Receives the bytes that the component's getState wrote, so that the controller can show the
    // same values; setState below is for the controller's own state.
    virtual tresult QUENVALE_VST3_API setComponentState(IBStream *state) = 0;
    virtual tresult QUENVALE_VST3_API setState(IBStream *state) = 0;
    virtual tresult QUENVALE_VST3_API getState(IBStream *state) = 0;
    virtual int32 QUENVALE_VST3_API getParameterCount() = 0;
    virtual tresult QUENVALE_VST3_API getParameterInfo(int32 paramIndex, ParameterInfo &info) = 0;
    virtual tresult QUENVALE_VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                            String128 string) = 0;
    virtual tresult QUENVALE_VST3_API getParamValueByString(ParamID id, char16 *string,
                                                            ParamValue &valueNormalized) = 0;
    // Parameter values cross the interface in the range 0 to 1; this and the next method convert
    // to and from the parameter's own units.
    virtual ParamValue QUENVALE_VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue QUENVALE_VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue QUENVALE_VST3_API getParamNormalized(ParamID id) = 0;
    virtual tresult QUENVALE_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult QUENVALE_VST3_API setComponentHandler(IComponentHandler *handler) = 0;
    virtual IPlugView *QUENVALE_VST3_API createView(FIDString name) = 0;
};
inline constexpr uid IEditController_iid = make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// Presents parameters as a tree of units and presets as program lists. UnitInfo::programListId
// leads from a unit to the list whose names getProgramName returns.
class IUnitInfo : public FUnknown {
public:
    virtual int32 QUENVALE_VST3_API getUnitCount() = 0;
    virtual tresult QUENVALE_VST3_API getUnitInfo(int32 unitIndex, UnitInfo &info) = 0;
    virtual int32 QUENVALE_VST3_API getProgramListCount() = 0;
    virtual tresult QUENVALE_VST3_API getProgramListInfo(int32 listIndex, ProgramListInfo &info) = 0;
    virtual tresult QUENVALE_VST3_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult QUENVALE_VST3_API getProgramInfo(ProgramListID listId, int32 programIndex, FIDString attributeId,
                                                     String128 attributeValue) = 0;
    virtual tresult QUENVALE_VST3_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult QUENVALE_VST3_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                          String128 name) = 0;
    virtual UnitID QUENVALE_VST3_API getSelectedUnit() = 0;
    virtual tresult QUENVALE_VST3_API selectUnit(UnitID unitId) = 0;
    virtual tresult QUENVALE_VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                                   UnitID &unitId) = 0;
    virtual tresult QUENVALE_VST3_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream *data) = 0;
};
inline constexpr uid IUnitInfo_iid = make_uid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

#if defined(_WIN32)
#pragma pack(pop)
#endif

// The layouts hosts built with the reference's headers expect.
static_assert(sizeof(PClassInfo2) == 16 + 4 + 32 + 64 + 4 + 128 + 3 * 64, "PClassInfo2 layout");
// A failure in these checks means that a field, its type or the packing changed, and hosts would
// read the wrong bytes.
static_assert(offsetof(ProcessSetup, sampleRate) == 16, "ProcessSetup layout");
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8, "AudioBusBuffers layout");
// ID 4, three strings of 256 and stepCount 4 make 776, a multiple of 8, so the double follows
// without padding.
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 4 + 3 * 256 + 4, "ParameterInfo layout");

// The class category of an audio processor with its controller.
inline constexpr const char *kVstAudioEffectClass = "Audio Module Class";

} // namespace quenvale::vst3

// The module's entry point, which every VST 3 host looks up by name.
extern "C" {
using GetFactoryProc = quenvale::vst3::IPluginFactory *(QUENVALE_VST3_API *)();
}
