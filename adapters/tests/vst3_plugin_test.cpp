// SPDX-License-Identifier: MIT
// The VST3 plug-in through the whole interface a host uses: the factory and
// its class, the component's interfaces and their references, buses,
// parameters and their steps, changes within a block, the bypass, presets
// and state. Renders are held to the library's own, sample for sample. Built
// for Linux and for Windows, where it runs under Wine.
#include "float_samples.h"
#include "library_under_test.h"
#include "preset_table.h"
#include "stereo_signal.h"
#include "test_host.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vst3_test;
using quenvale::parameter_table;
using quenvale::preset_table;

// The two extra parameters sit directly after the core controls. A loop from 0 to
// PLUGIN_PARAM_COUNT therefore touches the controls alone, and the controller is expected to count
// PLUGIN_PARAM_COUNT + 2 in all.
constexpr ParamID bypass_id = PLUGIN_PARAM_COUNT;
constexpr ParamID program_id = PLUGIN_PARAM_COUNT + 1;

// The ranges are asked of the library itself, which fills both arrays through raw pointers. The
// parameter tests compare the plug-in with these and not with a copy that could drift.
quenvale::parameter_ranges core_ranges() {
    quenvale::parameter_ranges ranges{};
    library_under_test().minmax(ranges.minimum.data(), ranges.maximum.data());
    return ranges;
}

// The block through the plug-in in one process() call.
std::vector<int16_t> process_block(plugin_instance &plugin, const std::vector<int16_t> &samples,
                                   IParameterChanges *changes, tresult expected = kResultOk) {
    // The samples are interleaved, so each channel holds half as many values as the input vector,
    // and that channel length is the frame count passed on. An empty vector gives a block of zero
    // frames.
    const stereo_floats in = to_floats(samples);
    stereo_floats out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    // EXPECT is used because the fatal ASSERT macros of GoogleTest need a function returning void.
    // After a failure the output is still converted and returned, so a later comparison may fail
    // as well.
    EXPECT_EQ(plugin.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                             static_cast<int32>(in.left.size()), changes),
              expected);
    return to_interleaved(out);
}

// The five controls as changes at the block's first frame.
void add_controls(plugin_instance &plugin, parameter_changes &changes, const parameter_values &values,
                  int32 offset = 0) {
    // Each plain value goes through the controller's own conversion, as parameter queues carry
    // normalised values. The values are indexed by parameter ID, so their order must be that of
    // the IDs.
    for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id) changes.add(id, offset, plugin.normalised(id, values[id]));
}

// The core's render of consecutive spans, each at its own values, the lines
// carried across.
struct span {
    std::size_t frames;
    parameter_values values;
};

// Gives the expected output for changes within a block. One host renders all the spans in turn, so
// what its lines hold at the end of a span is heard in the next; a new host per span would start
// from silence. The spans together must not ask for more frames than the samples hold.
std::vector<int16_t> core_render_spans(const std::vector<int16_t> &samples, const std::vector<span> &spans) {
    test_host host;
    std::vector<int16_t> out;
    std::size_t frame = 0;
    for (const span &s : spans) {
        host.set(s.values);
        // A frame is two interleaved samples, so offsets are doubled: a span of 401 frames
        // starting at frame 300 copies samples 600 up to, but not including, 1402.
        const std::vector<int16_t> part(samples.begin() + static_cast<std::ptrdiff_t>(2 * frame),
                                        samples.begin() + static_cast<std::ptrdiff_t>(2 * (frame + s.frames)));
        const std::vector<int16_t> rendered = host.render(part);
        out.insert(out.end(), rendered.begin(), rendered.end());
        frame += s.frames;
    }
    return out;
}

// ---- The factory ----------------------------------------------------------

TEST(Vst3Factory, DescribesOneAudioEffectClass) {
    IPluginFactory *factory = factory_under_test();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "The Quenvale authors");
    ASSERT_EQ(factory->countClasses(), 1);
    PClassInfo cls{};
    ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
    EXPECT_STREQ(cls.category, "Audio Module Class");
    EXPECT_STREQ(cls.name, "Quenvale");
    EXPECT_EQ(cls.cardinality, kManyInstances);
    // With a single class, index 1 is the first one out of range.
    EXPECT_EQ(factory->getClassInfo(1, &cls), kInvalidArgument);

    void *obj = nullptr;
    // A successful queryInterface adds a reference, which is given back at the end of the test.
    // The factory outlives this test, so one kept here would stay for the whole run.
    ASSERT_EQ(factory->queryInterface(IPluginFactory2_iid.bytes, &obj), kResultOk);
    auto *factory2 = static_cast<IPluginFactory2 *>(obj);
    PClassInfo2 cls2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &cls2), kResultOk);
    // A class ID is 16 raw bytes and may contain zeros, so it is compared as a vector and not as a
    // string. Both descriptions of the class must carry the same ID.
    EXPECT_EQ(std::vector<int8>(cls2.cid, cls2.cid + 16), first_class_id());
    EXPECT_STREQ(cls2.subCategories, "Fx|Distortion");
    const std::string version = std::to_string(QUENVALE_VERSION_MAJOR) + "." + std::to_string(QUENVALE_VERSION_MINOR) +
                                "." + std::to_string(QUENVALE_VERSION_PATCH);
    EXPECT_EQ(std::string(cls2.version), version);
    factory2->release();
}

TEST(Vst3Factory, RefusesUnknownClassesAndInterfacesWithoutMakingAnything) {
    IPluginFactory *factory = factory_under_test();
    std::vector<int8> other = first_class_id();
    // Flipping one bit of the last byte gives an ID that differs as little as possible, so a
    // comparison that stopped before the sixteenth byte would be caught.
    other[15] = static_cast<int8>(other[15] ^ 1);
    // The pointer starts out non-null, aimed at itself, and is reset so before each call. Finding
    // nullptr afterwards proves that the refusal cleared it.
    void *obj = &obj;
    EXPECT_EQ(factory->createInstance(other.data(), IComponent_iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    // Here the class is right and the interface is one that the host implements, not the plug-in,
    // so creation has to fail at the interface.
    EXPECT_EQ(factory->createInstance(first_class_id().data(), IComponentHandler_iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    EXPECT_EQ(factory->queryInterface(IComponent_iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Vst3Factory, ReferencesComeBackToWhereTheyWere) {
    IPluginFactory *factory = factory_under_test();
    // addRef() returns the new count, so one less is the count before the call. The test measures
    // from there because the shared factory may already hold references from elsewhere.
    const uint32 held = factory->addRef() - 1;
    EXPECT_EQ(factory->release(), held);
    const auto entry_again = factory;
    void *obj = nullptr;
    ASSERT_EQ(entry_again->queryInterface(FUnknown_iid.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, factory);
    // The query returned the factory's own pointer with one more reference, so a release through
    // `factory` gives back exactly that one.
    EXPECT_EQ(factory->release(), held);
}

// ---- The component's interfaces -------------------------------------------

TEST(Vst3Component, EveryInterfaceIsOneObjectWhoseLastReleaseReachesZero) {
    void *obj = nullptr;
    // Creation hands over one reference. This test counts by hand and so works on a bare object,
    // without plugin_instance, which holds interfaces of its own.
    ASSERT_EQ(factory_under_test()->createInstance(first_class_id().data(), FUnknown_iid.bytes, &obj), kResultOk);
    auto *unknown = static_cast<FUnknown *>(obj);
    const uid interfaces[] = {FUnknown_iid,        IPluginBase_iid,     IComponent_iid,
                              IAudioProcessor_iid, IEditController_iid, IUnitInfo_iid};
    std::vector<FUnknown *> held;
    for (const uid &iid : interfaces) {
        void *view = nullptr;
        ASSERT_EQ(unknown->queryInterface(iid.bytes, &view), kResultOk);
        ASSERT_NE(view, nullptr);
        // The cast from void * relies on FUnknown lying at the start of each interface, so that
        // one pointer type can hold every view.
        auto *as_unknown = static_cast<FUnknown *>(view);
        void *root = nullptr;
        ASSERT_EQ(as_unknown->queryInterface(FUnknown_iid.bytes, &root), kResultOk);
        EXPECT_EQ(root, unknown) << "every interface leads back to the same object";
        // The root was asked for only to compare addresses. Its reference goes back at once, or
        // the count at the end would be one too high for each interface.
        static_cast<FUnknown *>(root)->release();
        held.push_back(as_unknown);
    }
    void *none = &none;
    // A refused query must not add a reference either; the counts below would show it.
    EXPECT_EQ(unknown->queryInterface(IBStream_iid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(unknown->queryInterface(IPluginFactory_iid.bytes, &none), kNoInterface);

    uint32 left = 0;
    // The creation reference and the six views make seven. Releasing the views brings the count
    // from seven down to one, and `left` keeps the result of the last release. The creation
    // reference then takes it to zero.
    for (FUnknown *view : held) left = view->release();
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(unknown->release(), 0u);
}

TEST(Vst3Component, TheControllerIsTheComponentItself) {
    plugin_instance plugin;
    TUID cid{};
    // A component that names no separate controller class tells the host to look for the
    // controller on the component itself, by queryInterface.
    EXPECT_NE(plugin.component()->getControllerClassId(cid), kResultOk);
    // A null view means that the plug-in has no editor of its own to offer.
    EXPECT_EQ(plugin.controller()->createView("editor"), nullptr);
}

// ---- Buses ----------------------------------------------------------------

struct arrangement_case {
    // The name becomes part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    // One entry stands for one bus: two entries offer a second input, and an empty list offers
    // none.
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult expected;
};

// GoogleTest finds this overload by argument lookup and prints the name of a failing case, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const arrangement_case &c, std::ostream *out) { *out << c.name; }

// An arrangement is a mask with one bit for each speaker; this one has six.
constexpr SpeakerArrangement five_one = 0x3F;

const arrangement_case arrangement_cases[] = {
    {"stereo", {kStereo}, {kStereo}, kResultTrue},
    {"mono", {kMono}, {kMono}, kResultFalse},
    {"mono_to_stereo", {kMono}, {kStereo}, kResultFalse},
    {"stereo_to_mono", {kStereo}, {kMono}, kResultFalse},
    {"five_one", {five_one}, {five_one}, kResultFalse},
    {"side_chain", {kStereo, kStereo}, {kStereo}, kResultFalse},
    {"no_input", {}, {kStereo}, kResultFalse},
    {"no_output", {kStereo}, {}, kResultFalse},
};

class Vst3Arrangement : public testing::TestWithParam<arrangement_case> {};

// Only stereo in and out is taken; a refused offer leaves stereo standing.
TEST_P(Vst3Arrangement, IsTakenOnlyWhenStereoInAndOut) {
    const arrangement_case &c = GetParam();
    plugin_instance plugin;
    // The offer is passed through non-const pointers, so the constant case is copied first. For an
    // empty list only the count of zero matters.
    std::vector<SpeakerArrangement> in = c.inputs;
    std::vector<SpeakerArrangement> out = c.outputs;
    EXPECT_EQ(plugin.processor()->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                     static_cast<int32>(out.size())),
              c.expected);
    // The arrangement is read back in accepted cases too. In every case both buses must report
    // stereo, so one check serves the whole table.
    for (const BusDirection dir : {kInput, kOutput}) {
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin.processor()->getBusArrangement(dir, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, kStereo);
    }
}

INSTANTIATE_TEST_SUITE_P(Offers, Vst3Arrangement, testing::ValuesIn(arrangement_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Vst3Buses, OneStereoAudioBusEachWayAndNoEvents) {
    plugin_instance plugin;
    IComponent *component = plugin.component();
    for (const BusDirection dir : {kInput, kOutput}) {
        EXPECT_EQ(component->getBusCount(kAudio, dir), 1);
        EXPECT_EQ(component->getBusCount(kEvent, dir), 0);
        BusInfo bus{};
        ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, bus), kResultOk);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(bus.direction, dir);
        EXPECT_EQ(bus.busType, kMain);
        // Only this flag is tested, so the bus may carry others.
        EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, BusInfo::kDefaultActive);
        // Index 1 is past the only audio bus, while for events index 0 is already past the end, as
        // there are none.
        EXPECT_EQ(component->getBusInfo(kAudio, dir, 1, bus), kInvalidArgument);
        EXPECT_EQ(component->getBusInfo(kEvent, dir, 0, bus), kInvalidArgument);
    }
}

TEST(Vst3Processing, TakesThirtyTwoBitFloatsOnly) {
    plugin_instance plugin;
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup setup{kRealtime, kSample64, 512, 44100.0};
    // The setup call has to agree with the answer above: a host that goes ahead with 64-bit
    // samples all the same is turned down.
    EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultFalse);
    // Zero latency means that the host has no delay to compensate, which fits renders compared
    // with the core's from the first sample on.
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 0u);
}

// ---- Parameters -----------------------------------------------------------

TEST(Vst3Parameters, DescribeTheControlsWithTheirWholeSteps) {
    plugin_instance plugin;
    IEditController *controller = plugin.controller();
    ASSERT_EQ(controller->getParameterCount(), PLUGIN_PARAM_COUNT + 2);
    const quenvale::parameter_ranges ranges = core_ranges();
    for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(id), info), kResultOk);
        // The steps are the gaps between whole values, one fewer than the values: a range of 1 to
        // 90 has 89.
        const int32 steps = ranges.maximum[id] - ranges.minimum[id];
        EXPECT_EQ(info.id, id);
        EXPECT_EQ(narrow(info.title), parameter_table[id].label);
        EXPECT_FALSE(narrow(info.units).empty()) << "parameter " << id;
        EXPECT_EQ(info.stepCount, steps);
        // The doubles are compared exactly, so the plug-in must reach the default by the same
        // single division of the distance from the minimum by the steps. An equivalent formula
        // that rounds differently would fail.
        EXPECT_EQ(info.defaultNormalizedValue,
                  static_cast<double>(parameter_table[id].default_value - ranges.minimum[id]) / steps);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
        EXPECT_EQ(info.unitId, kRootUnitId);
        // Every whole value survives the trip through the normalised form and text.
        for (int32 plain = ranges.minimum[id]; plain <= ranges.maximum[id]; ++plain) {
            const ParamValue normalised = controller->plainParamToNormalized(id, plain);
            ASSERT_EQ(controller->normalizedParamToPlain(id, normalised), plain);
            String128 text{};
            ASSERT_EQ(controller->getParamStringByValue(id, normalised, text), kResultOk);
            ASSERT_EQ(narrow(text), std::to_string(plain));
            // A value of -1 lies outside the normalised range, so a call that reports success
            // without writing the result is noticed.
            ParamValue parsed = -1.0;
            ASSERT_EQ(controller->getParamValueByString(id, text, parsed), kResultOk);
            ASSERT_EQ(parsed, normalised);
        }
    }
    ParameterInfo beyond{};
    // IDs and indices coincide here, and this is the first index after the preset parameter.
    EXPECT_EQ(controller->getParameterInfo(PLUGIN_PARAM_COUNT + 2, beyond), kInvalidArgument);
}

TEST(Vst3Parameters, TheBypassAndThePresetAreFlaggedForTheHost) {
    plugin_instance plugin;
    ParameterInfo bypass{};
    ASSERT_EQ(plugin.controller()->getParameterInfo(static_cast<int32>(bypass_id), bypass), kResultOk);
    // One step means two states, off at 0 and on at 1.
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);

    ParameterInfo program{};
    ASSERT_EQ(plugin.controller()->getParameterInfo(static_cast<int32>(program_id), program), kResultOk);
    // As with the controls, a list of n presets has n - 1 steps between its entries.
    EXPECT_EQ(program.stepCount, static_cast<int32>(preset_table.size()) - 1);
    EXPECT_EQ(program.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsList),
              ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
    EXPECT_EQ(program.unitId, kRootUnitId);
    for (std::size_t i = 0; i < preset_table.size(); ++i) {
        String128 text{};
        // The plain value of this parameter is the index into the preset table, so the order of
        // the table decides which label a host shows.
        const ParamValue normalised = plugin.controller()->plainParamToNormalized(program_id, static_cast<double>(i));
        ASSERT_EQ(plugin.controller()->getParamStringByValue(program_id, normalised, text), kResultOk);
        EXPECT_EQ(narrow(text), preset_table[i].label);
    }
}

// Text a person types, and what the controller makes of it.
struct text_case {
    ParamID id;
    const char16 *text;
    tresult expected;
};

TEST(Vst3Parameters, TextOutsideTheRangeOrNotANumberIsRefused) {
    // Delay runs from 1 to 90, so 0 and 91 lie just outside and 90 is the last value taken. "2x"
    // must not be read as 2, and the last entry uses an ID that belongs to no parameter.
    const text_case cases[] = {
        {PLUGIN_PARAM_DELAY, u"0", kInvalidArgument},  {PLUGIN_PARAM_DELAY, u"91", kInvalidArgument},
        {PLUGIN_PARAM_DELAY, u"2x", kInvalidArgument}, {PLUGIN_PARAM_DELAY, u"", kInvalidArgument},
        {PLUGIN_PARAM_DELAY, u"90", kResultOk},        {bypass_id, u"On", kResultOk},
        {program_id, u"Whistle", kResultOk},           {program_id, u"Nothing", kInvalidArgument},
        {program_id + 1, u"1", kInvalidArgument},
    };
    plugin_instance plugin;
    for (const text_case &c : cases) {
        ParamValue value = 0.0;
        // The call takes a writable pointer, so the literal is copied. The string keeps its
        // terminator, and even the empty text is a valid pointer to one.
        std::u16string text(c.text);
        EXPECT_EQ(plugin.controller()->getParamValueByString(c.id, text.data(), value), c.expected)
            << "parameter " << c.id << " text of " << text.size() << " characters";
    }
}

// ---- Changes within a block -----------------------------------------------

struct change {
    ParamID id;
    int32 offset;
    int16_t plain;
};

// Changes within the first of two blocks, after the controls at `start` at
// its first frame; the core's render of the same spans, the lines carried on.
struct offset_case {
    const char *name;
    parameter_values start;
    std::vector<change> changes;
    // The first block's length in frames; whatever `expected` holds beyond it is played as the
    // second block.
    std::size_t first_block;
    // The sum of these spans sets the length of the whole signal, so it must be at least
    // first_block.
    std::vector<span> expected;
};

void PrintTo(const offset_case &c, std::ostream *out) { *out << c.name; }

// In the first case changes at 300 and 701 cut 1000 frames into 300, 401 and 299, which leaves the
// second block empty. In the second, frame 199 is the last of 200, so the new level covers one
// frame, and the change at 5000 waits for the next block. In the third, offset -3 counts as frame
// 0, and of the two delays at frame 150 the later one, 90, wins; its span of 250 is 150 frames of
// the first block and 100 of the second.
const offset_case offset_cases[] = {
    {"within_the_block",
     {20, 2, 8, 32, 50},
     {{PLUGIN_PARAM_DELAY, 300, 3}, {PLUGIN_PARAM_FEEDBACK, 701, 120}, {PLUGIN_PARAM_OFFSET, 701, 60}},
     1000,
     {{300, {20, 2, 8, 32, 50}}, {401, {3, 2, 8, 32, 50}}, {299, {3, 2, 8, 120, 60}}}},
    {"at_the_last_frame_and_beyond_it",
     {5, 3, 9, 64, 52},
     {{PLUGIN_PARAM_REPLACEMENT_LEVEL, 199, 90}, {PLUGIN_PARAM_THRESHOLD_GAIN, 5000, 7}},
     200,
     {{199, {5, 3, 9, 64, 52}}, {1, {5, 3, 90, 64, 52}}, {200, {5, 7, 90, 64, 52}}}},
    {"before_the_block_and_twice_at_one_frame",
     {40, 1, 1, 0, 50},
     {{PLUGIN_PARAM_FEEDBACK, -3, 100}, {PLUGIN_PARAM_DELAY, 150, 9}, {PLUGIN_PARAM_DELAY, 150, 90}},
     300,
     {{150, {40, 1, 1, 100, 50}}, {250, {90, 1, 1, 100, 50}}}},
};

class Vst3Changes : public testing::TestWithParam<offset_case> {};

TEST_P(Vst3Changes, TakeEffectAtTheirOffsets) {
    const offset_case &c = GetParam();
    std::size_t frames = 0;
    for (const span &s : c.expected) frames += s.frames;
    const std::vector<int16_t> samples = stereo_signal(frames, 31);
    // The split is doubled because it falls between interleaved frames.
    const auto split = samples.begin() + static_cast<std::ptrdiff_t>(2 * c.first_block);

    plugin_instance plugin;
    parameter_changes changes;
    // The starting values go in first, so a later change to the same control joins a queue that
    // already has its point at frame 0.
    add_controls(plugin, changes, c.start);
    for (const change &ch : c.changes) changes.add(ch.id, ch.offset, plugin.normalised(ch.id, ch.plain));
    std::vector<int16_t> output = process_block(plugin, {samples.begin(), split}, &changes);
    // The second block brings no change list at all. The plug-in must accept the null pointer,
    // keep the last values and carry its lines over from the first block.
    const std::vector<int16_t> rest = process_block(plugin, {split, samples.end()}, nullptr);
    output.insert(output.end(), rest.begin(), rest.end());
    EXPECT_EQ(output, core_render_spans(samples, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Offsets, Vst3Changes, testing::ValuesIn(offset_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Vst3Steps, ANormalisedValueTakesTheNearestWholeStep) {
    struct step_case {
        // Out of range values are held to 0 and 1 first. Then 0.5 gives 44.5 steps, which rounds
        // to 45 and, counted from the minimum of 1, is a delay of 46. Likewise 0.5 / 89 is half a
        // step and gives 2, while 0.49 / 89 falls back to 1.
        ParamValue normalised;
        int16_t delay;
    };
    // Delay runs 1..90: 89 steps, halves rounded up.
    const step_case cases[] = {{0.0, 1}, {-3.0, 1}, {1.0, 90}, {7.5, 90}, {0.5 / 89, 2}, {0.49 / 89, 1}, {0.5, 46}};
    const std::vector<int16_t> samples = stereo_signal(300, 41);
    for (const step_case &c : cases) {
        plugin_instance plugin;
        parameter_values values = {20, 2, 8, 32, 50};
        parameter_changes changes;
        add_controls(plugin, changes, values);
        // This raw value follows the delay of 20 at the same frame and must replace it. It
        // bypasses the controller's conversion, so the rounding tested is the processor's.
        changes.add(PLUGIN_PARAM_DELAY, 0, c.normalised);
        values[PLUGIN_PARAM_DELAY] = c.delay;
        EXPECT_EQ(process_block(plugin, samples, &changes), core_render(values, samples)) << c.normalised;
    }
}

// ---- Block sizes ----------------------------------------------------------

TEST(Vst3Blocks, AnySizeFromNoneTo4096FramesMatchesTheCore) {
    // Empty blocks come first, in the middle and last, and other sizes lie on either side of 1024
    // and just below 4096, where a fixed internal buffer would be likely to show.
    const std::vector<int32> sizes = {0, 1, 2, 3, 64, 127, 0, 1023, 1024, 1025, 2048, 4095, 4096, 1, 0};
    std::size_t total = 0;
    for (const int32 size : sizes) total += static_cast<std::size_t>(size);
    const std::vector<int16_t> samples = stereo_signal(total, 47);
    const parameter_values values = {9, 2, 8, 100, 50};
    plugin_instance plugin;
    std::vector<int16_t> output;
    std::size_t frame = 0;
    for (const int32 size : sizes) {
        parameter_changes changes;
        // The same values are sent again with every block, so this also shows that repeating a
        // value does not disturb the sound.
        add_controls(plugin, changes, values);
        const std::vector<int16_t> block(samples.begin() + static_cast<std::ptrdiff_t>(2 * frame),
                                         samples.begin() + static_cast<std::ptrdiff_t>(2 * frame + 2 * size));
        const std::vector<int16_t> rendered = process_block(plugin, block, &changes);
        output.insert(output.end(), rendered.begin(), rendered.end());
        frame += static_cast<std::size_t>(size);
    }
    // The core renders all 13509 frames in one go, so the output may not depend on how the signal
    // was divided.
    EXPECT_EQ(output, core_render(values, samples));
}

// A host flushes changes with an empty block and no buffers at all.
TEST(Vst3Blocks, AnEmptyBlockWithoutBuffersStillTakesItsChanges) {
    plugin_instance plugin;
    const parameter_values values = {33, 4, 50, 10, 40};
    parameter_changes changes;
    add_controls(plugin, changes, values);
    // Value initialisation leaves the bus counts, the buffer pointers and the frame count at zero.
    // The plug-in has to apply the changes without looking at the buffers.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(plugin.processor()->process(data), kResultOk);
    const std::vector<int16_t> samples = stereo_signal(200, 53);
    // No changes are passed here, so only values kept from the empty block can give this render.
    EXPECT_EQ(process_block(plugin, samples, nullptr), core_render(values, samples));
}

TEST(Vst3Blocks, BuffersThatAreNotStereoFloatsAreRefused) {
    plugin_instance plugin;
    std::vector<float> left(16), right(16);
    float *channels[2] = {left.data(), right.data()};
    AudioBusBuffers in{};
    in.numChannels = 2;
    in.channelBuffers32 = channels;
    // The copy takes the channel pointers too, so input and output share memory, as when a host
    // processes in place.
    AudioBusBuffers out = in;
    // Each call starts from fresh copies of a valid block and lets `spoil` change one thing.
    // `data` points at those copies, so edits to the buses are seen through it as well.
    const auto refused = [&](auto &&spoil) {
        AudioBusBuffers bad_in = in;
        AudioBusBuffers bad_out = out;
        ProcessData data{kRealtime, kSample32, 16,      1,       1,       &bad_in,
                         &bad_out,  nullptr,   nullptr, nullptr, nullptr, nullptr};
        spoil(data, bad_in, bad_out);
        return plugin.processor()->process(data);
    };
    EXPECT_EQ(refused([](ProcessData &, AudioBusBuffers &i, AudioBusBuffers &) { i.numChannels = 1; }),
              kInvalidArgument);
    EXPECT_EQ(refused([](ProcessData &, AudioBusBuffers &, AudioBusBuffers &o) { o.channelBuffers32 = nullptr; }),
              kInvalidArgument);
    EXPECT_EQ(refused([](ProcessData &d, AudioBusBuffers &, AudioBusBuffers &) { d.symbolicSampleSize = kSample64; }),
              kInvalidArgument);
    EXPECT_EQ(refused([](ProcessData &d, AudioBusBuffers &, AudioBusBuffers &) { d.numInputs = 0; }), kInvalidArgument);
    EXPECT_EQ(refused([](ProcessData &d, AudioBusBuffers &, AudioBusBuffers &) { d.numSamples = -1; }),
              kInvalidArgument);
    // The unspoilt block is accepted, which proves that each refusal above came from its one
    // change.
    EXPECT_EQ(refused([](ProcessData &, AudioBusBuffers &, AudioBusBuffers &) {}), kResultOk);
}

// ---- Presets --------------------------------------------------------------

TEST(Vst3Presets, AreTheRootUnitsProgramList) {
    plugin_instance plugin;
    IUnitInfo *units = plugin.units();
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    // This ID is what ties the root unit to the list; the names are then looked up by the list's
    // ID and not by its index.
    EXPECT_EQ(unit.programListId, list.id);
    ASSERT_EQ(list.programCount, static_cast<int32>(preset_table.size()));
    for (int32 i = 0; i < list.programCount; ++i) {
        String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
        EXPECT_EQ(narrow(name), preset_table[static_cast<std::size_t>(i)].label);
    }
    String128 name{};
    // The program index equal to the count is the first one past the end, and the next call names
    // a list that does not exist.
    EXPECT_EQ(units->getProgramName(list.id, list.programCount, name), kInvalidArgument);
    EXPECT_EQ(units->getProgramName(list.id + 1, 0, name), kInvalidArgument);
}

TEST(Vst3Presets, ChoosingOneSetsTheControlsInTheProcessorAndTheController) {
    for (std::size_t i = 0; i < preset_table.size(); ++i) {
        plugin_instance plugin;
        // The handler is declared after the plug-in and so is destroyed first. The plug-in must
        // have dropped its reference before the end of the loop body, which is why terminate() is
        // called there.
        component_handler handler;
        ASSERT_EQ(plugin.controller()->setComponentHandler(&handler), kResultOk);
        const ParamValue program = plugin.normalised(program_id, static_cast<double>(i));
        ASSERT_EQ(plugin.controller()->setParamNormalized(program_id, program), kResultOk);
        // Exactly one restart is expected, so the host is told once for the whole preset and not
        // once for each control.
        EXPECT_EQ(handler.restarts, std::vector<int32>{kParamValuesChanged});
        for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id)
            EXPECT_EQ(plugin.controller()->normalizedParamToPlain(id, plugin.controller()->getParamNormalized(id)),
                      preset_table[i].values[id])
                << preset_table[i].name << " parameter " << id;

        parameter_changes changes;
        // The controller has been checked; now the processor gets the preset through its own
        // changes. The controls are set to other values at the same frame, and the preset, added
        // last, must override all five.
        add_controls(plugin, changes, {1, 0, 0, 0, 0});
        changes.add(program_id, 0, program);
        const std::vector<int16_t> samples = stereo_signal(300, 59);
        EXPECT_EQ(process_block(plugin, samples, &changes), core_render(preset_table[i].values, samples))
            << preset_table[i].name;
        // The handler starts with a count of one for itself, so a result of 1 means that the
        // plug-in holds a single reference, even after a restart and a render.
        EXPECT_EQ(handler.held_by_plugin(), 1u);
        plugin.component()->terminate();
        EXPECT_EQ(handler.held_by_plugin(), 0u) << "the handler is let go at terminate()";
    }
}

// ---- State ----------------------------------------------------------------

TEST(Vst3State, SavedStateRestoresTheValuesInANewInstance) {
    const parameter_values values = {61, 5, 33, 77, 44};
    std::vector<uint8_t> saved;
    {
        plugin_instance plugin;
        parameter_changes changes;
        add_controls(plugin, changes, values);
        // The output is ignored. The call is needed because the processor receives its values only
        // with a block, and getState() must then save those.
        process_block(plugin, stereo_signal(64, 61), &changes);
        memory_stream stream;
        ASSERT_EQ(plugin.component()->getState(&stream), kResultOk);
        // The bytes are copied out, as the stream and the instance both end with this scope and
        // nothing else may pass to the restored one.
        saved = stream.bytes();
    }
    // Read a byte at a time, as a host's stream may hand them over.
    plugin_instance restored;
    memory_stream component_stream(saved, 1);
    ASSERT_EQ(restored.component()->setState(&component_stream), kResultOk);
    // The processor and the controller are given the same state separately, as a host does. Each
    // gets a new stream, since reading moves the position.
    memory_stream controller_stream(saved, 3);
    ASSERT_EQ(restored.controller()->setComponentState(&controller_stream), kResultOk);
    for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id)
        EXPECT_EQ(restored.controller()->normalizedParamToPlain(id, restored.controller()->getParamNormalized(id)),
                  values[id]);
    memory_stream again;
    ASSERT_EQ(restored.component()->getState(&again), kResultOk);
    // Saving again must give the same bytes, so the state depends on the values alone and not on
    // the instance or on what it has played.
    EXPECT_EQ(again.bytes(), saved);
    const std::vector<int16_t> samples = stereo_signal(500, 67);
    EXPECT_EQ(process_block(restored, samples, nullptr), core_render(values, samples));
}

TEST(Vst3State, AStateFromElsewhereIsRefusedAndChangesNothing) {
    std::vector<uint8_t> good;
    {
        plugin_instance plugin;
        memory_stream stream;
        ASSERT_EQ(plugin.component()->getState(&stream), kResultOk);
        good = stream.bytes();
    }
    // Works on a copy of the good state, so each bad one differs from it in a single byte and the
    // refusal can be put down to that byte.
    const auto spoilt = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // An empty state and one that is a byte short test the length; the other four keep the length
    // and change one byte each.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        spoilt(0, 'X'),
        spoilt(4, 0),   // delay 0, below its range
        spoilt(6, 101), // threshold gain above its range
        spoilt(11, 0x80),
    };
    const parameter_values values = {12, 1, 63, 0, 50};
    plugin_instance plugin;
    parameter_changes changes;
    add_controls(plugin, changes, values);
    // An empty block hands over the values without playing anything, so the lines are still silent
    // and the later render can be compared with one from a new core.
    process_block(plugin, {}, &changes);
    for (const std::vector<uint8_t> &bytes : bad) {
        memory_stream component_stream(bytes);
        // A state that can be read but is not accepted gives kResultFalse, while a null stream,
        // further down, is an invalid argument.
        EXPECT_EQ(plugin.component()->setState(&component_stream), kResultFalse) << bytes.size() << " bytes";
        memory_stream controller_stream(bytes);
        EXPECT_EQ(plugin.controller()->setComponentState(&controller_stream), kResultFalse);
    }
    EXPECT_EQ(plugin.component()->setState(nullptr), kInvalidArgument);
    const std::vector<int16_t> samples = stereo_signal(300, 71);
    // Had a bad state been applied even in part before it was refused, this render would no longer
    // match the values set above.
    EXPECT_EQ(process_block(plugin, samples, nullptr), core_render(values, samples));
    // The controller still shows the defaults, and not `values`, because those went to the
    // processor alone. The two sides keep their values apart although they are one object, and
    // process() does not update the controller.
    for (ParamID id = 0; id < PLUGIN_PARAM_COUNT; ++id)
        EXPECT_EQ(plugin.controller()->normalizedParamToPlain(id, plugin.controller()->getParamNormalized(id)),
                  parameter_table[id].default_value);
}

} // namespace
