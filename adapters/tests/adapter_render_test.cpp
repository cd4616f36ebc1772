// SPDX-License-Identifier: MIT
// The LADSPA, LV2 and VST3 plug-ins, each driven through its own interface,
// against the library's own render of the same 16-bit samples: plain blocks, in-place buffers, block
// splits, control conversion and hostile floats.
#include "adapter_fixture.h"
#include "stereo_signal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks that each plug-in format gives the same 16-bit samples as core_render, with no tolerance.
// The tests make an integer signal, turn it into floats, run it through an adapter and compare the
// result, as integers with the core's render or as floats with another run of the same adapter. An
// adapter keeps its delay lines from one run to the next, so a test that compares runs from an
// empty state reactivates in between. The tables of cases are combined with the formats at the
// end, where each test also gets its name.
const parameter_values defaults = quenvale::default_parameters();

class Adapter : public testing::TestWithParam<plugin_format> {
protected:
    // The framework builds a new fixture object for every test, so each one starts with an
    // activated instance of its own, at the default controls.
    std::unique_ptr<adapter_driver> adapter = make_adapter(GetParam());
};

// More frames than the adapter converts at once, and not a multiple of it.
constexpr std::size_t long_block = 1500;

TEST_P(Adapter, MatchesTheCoreRenderSampleForSample) {
    // Apart from the defaults, the rows reach the ends of the ranges, such as a delay of 1 and of
    // 90, and mix them with values in between.
    const parameter_values cases[] = {
        defaults, {1, 0, 0, 0, 0}, {90, 100, 100, 127, 100}, {1, 100, 63, 127, 51}, {45, 3, 64, 96, 0},
    };
    const std::vector<int16_t> samples = stereo_signal(long_block, 7);
    for (const parameter_values &params : cases) {
        // One instance serves all the cases, and without this the sound left in its delay lines
        // would carry over into the next comparison.
        adapter->reactivate();
        set_controls(*adapter, params);
        EXPECT_EQ(to_interleaved(run_once(*adapter, to_floats(samples))), core_render(params, samples))
            << "params " << params[0] << " " << params[1] << " " << params[2] << " " << params[3] << " " << params[4];
    }
}

TEST_P(Adapter, InPlaceBuffersGiveTheSameOutput) {
    const std::vector<int16_t> samples = stereo_signal(long_block, 11);
    // The reference run uses the helper, whose outputs are buffers of their own.
    const stereo_floats separate = run_once(*adapter, to_floats(samples));

    adapter->reactivate();
    stereo_floats shared = to_floats(samples);
    // Calls the adapter directly because run_once would bring in separate output buffers. An
    // adapter that wrote output frames before it had read the input at the same place would differ
    // here.
    adapter->run({shared.left.data(), shared.right.data(), shared.left.data(), shared.right.data()},
                 static_cast<uint32_t>(long_block));
    EXPECT_EQ(shared.left, separate.left);
    EXPECT_EQ(shared.right, separate.right);
}

TEST_P(Adapter, AnySplitIntoCallsGivesTheSameOutput) {
    // Each row adds up to the 1500 frames of the signal, for example 255 + 1 + 256 + 257 + 731.
    // The zero sizes check that an empty call neither writes nor moves the state on.
    const std::vector<std::vector<uint32_t>> splits = {
        {750, 750}, {1, 1499}, {255, 1, 256, 257, 731}, {0, 1500, 0}, {512, 512, 476},
    };
    const std::vector<int16_t> samples = stereo_signal(long_block, 5);
    set_controls(*adapter, {3, 2, 8, 100, 50});
    const stereo_floats whole = run_once(*adapter, to_floats(samples));
    for (const auto &calls : splits) {
        // The whole run and every split have to start from empty delay lines to be comparable. The
        // controls are set once and stay, since activation does not touch the driver's values.
        adapter->reactivate();
        const stereo_floats split = run_in_calls(*adapter, to_floats(samples), calls);
        EXPECT_EQ(split.left, whole.left) << "split starting " << calls[0];
        EXPECT_EQ(split.right, whole.right) << "split starting " << calls[0];
    }
}

// The same samples are played twice with only an activation between the runs, so remains of the
// first run would show as a difference in the second.
TEST_P(Adapter, ActivationEmptiesTheDelayLines) {
    const std::vector<int16_t> samples = stereo_signal(300, 9);
    const stereo_floats first = run_once(*adapter, to_floats(samples));
    adapter->reactivate();
    const stereo_floats again = run_once(*adapter, to_floats(samples));
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.right, first.right);
}

TEST_P(Adapter, ControlChangesTakeEffectFromTheNextCall) {
    const std::vector<int16_t> samples = stereo_signal(200, 2);
    set_controls(*adapter, {1, 0, 0, 0, 50});
    run_once(*adapter, to_floats(samples));
    // Only the last value changes, from 50 to 0, and there is no reactivation, so the new value
    // must take hold in a running instance.
    set_controls(*adapter, {1, 0, 0, 0, 0});
    const stereo_floats silence = run_once(*adapter, to_floats(std::vector<int16_t>(400, 0)));
    // The 400 samples are 200 frames of two channels. All of them are compared, so the change has
    // to be there from the first frame of the call and not fade in.
    EXPECT_EQ(to_interleaved(silence), std::vector<int16_t>(400, -15000));
}

// A host's period loop: each call on the next of four periods' buffers, the
// sizes a host uses and odd ones, more than the adapter converts at once,
// across both rings' ends more than once (the lines hold 3000 frames).
struct period_case {
    const char *name;
    std::vector<uint32_t> calls;
};

// The framework finds this overload through the argument's namespace and prints the name in
// failure messages in place of the object's raw bytes.
void PrintTo(const period_case &c, std::ostream *out) { *out << c.name; }

// The parentheses matter: the vector takes the count first and the value second, while braces
// would make a list of just those two numbers.
std::vector<uint32_t> repeated(uint32_t size, std::size_t count) { return std::vector<uint32_t>(count, size); }

// The totals run from 6912 frames (256 * 27) to 10098, so every row passes 3000 at least twice. In
// the last row 2999 + 1 stops exactly at 3000, the next two calls are one whole lap each, and the
// final 5 and 1 start right after the wrap.
const period_case period_cases[] = {
    {"periods_of_256", repeated(256, 27)},
    {"periods_of_1024", repeated(1024, 7)},
    {"odd_sizes", {1, 7, 255, 1023, 1025, 17, 3, 2049, 511, 63, 65, 129, 1, 997, 2, 1500}},
    {"longer_than_the_lines", {3001, 4097, 1, 2999}},
    {"ending_at_the_ring_end", {2999, 1, 3000, 3000, 5, 1}},
};

// Combined below from 3 formats, 2 layouts, 5 call patterns and 6 parameter sets, which makes 180
// tests. Each creates its own adapter, because the format is only one part of the parameter.
class AdapterPeriods
    : public testing::TestWithParam<std::tuple<plugin_format, buffer_layout, period_case, parameter_values>> {};

TEST_P(AdapterPeriods, MatchesTheCoreRenderSampleForSample) {
    const auto &[format, layout, periods, params] = GetParam();
    const std::unique_ptr<adapter_driver> adapter = make_adapter(format);
    set_controls(*adapter, params);
    uint32_t frames = 0;
    // The signal is made as long as the calls together, which run_in_periods requires.
    for (const uint32_t count : periods.calls) frames += count;
    const std::vector<int16_t> samples = stereo_signal(frames, 23);
    const stereo_floats output = run_in_periods(*adapter, to_floats(samples), periods.calls, 4, layout);
    EXPECT_EQ(to_interleaved(output), core_render(params, samples));
}

// A control value as the host sends it, and the parameter it must become.
struct control_case {
    const char *name;
    int param;
    float value;
    int16_t expected;
};

// Shows the value sent and the value wanted, so a failure can be read without looking up the
// table.
void PrintTo(const control_case &c, std::ostream *out) { *out << c.name << ": " << c.value << " -> " << c.expected; }

class AdapterControl : public testing::TestWithParam<std::tuple<plugin_format, control_case>> {};

// The parameter cannot be read back from the adapter, so the conversion is judged by sound: the
// output must equal the core's render with the expected integer in that one place.
TEST_P(AdapterControl, IsRoundedAndClampedIntoItsRange) {
    const auto &[format, control] = GetParam();
    const std::unique_ptr<adapter_driver> adapter = make_adapter(format);
    // These differ from the defaults that the NaN rows expect. A NaN delay must give 20, so an
    // adapter that kept an earlier 5 would be told apart from one that takes the default.
    parameter_values base = {5, 3, 9, 64, 52};
    set_controls(*adapter, base);
    adapter->set_control(control.param, control.value);
    parameter_values expected = base;
    expected[static_cast<std::size_t>(control.param)] = control.expected;

    const std::vector<int16_t> samples = stereo_signal(600, 13);
    const std::vector<int16_t> output = to_interleaved(run_once(*adapter, to_floats(samples)));
    EXPECT_EQ(output, core_render(expected, samples));
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Rounding and clamping work together in several rows: -0.6 rounds to -1 and is then raised to 0,
// and 100.4 rounds to 100, which is still in range. Values such as 3e38 and the infinities fit no
// integer type, so they have to be limited while still floats; converting them first is undefined
// in C++.
const control_case control_cases[] = {
    {"delay_rounds_half_up", PLUGIN_PARAM_DELAY, 2.5f, 3},
    {"delay_rounds_down", PLUGIN_PARAM_DELAY, 7.49f, 7},
    {"delay_below_range", PLUGIN_PARAM_DELAY, -40.0f, 1},
    {"delay_zero", PLUGIN_PARAM_DELAY, 0.0f, 1},
    {"delay_above_range", PLUGIN_PARAM_DELAY, 91.0f, 90},
    {"delay_huge", PLUGIN_PARAM_DELAY, 3e38f, 90},
    {"delay_plus_inf", PLUGIN_PARAM_DELAY, inf, 90},
    {"delay_minus_inf", PLUGIN_PARAM_DELAY, -inf, 1},
    {"delay_nan_takes_default", PLUGIN_PARAM_DELAY, nan, 20},
    {"threshold_gain_denormal", PLUGIN_PARAM_THRESHOLD_GAIN, 1e-40f, 0},
    {"threshold_gain_negative_half", PLUGIN_PARAM_THRESHOLD_GAIN, -0.5f, 0},
    {"threshold_gain_above_range", PLUGIN_PARAM_THRESHOLD_GAIN, 1000.0f, 100},
    {"replacement_level_rounds", PLUGIN_PARAM_REPLACEMENT_LEVEL, 63.5f, 64},
    {"replacement_level_nan", PLUGIN_PARAM_REPLACEMENT_LEVEL, nan, 8},
    {"feedback_above_range", PLUGIN_PARAM_FEEDBACK, 128.0f, 127},
    {"feedback_minus_inf", PLUGIN_PARAM_FEEDBACK, -inf, 0},
    {"offset_above_range", PLUGIN_PARAM_OFFSET, 100.4f, 100},
    {"offset_below_range", PLUGIN_PARAM_OFFSET, -0.6f, 0},
    {"offset_nan_takes_default", PLUGIN_PARAM_OFFSET, nan, 50},
};

// Host floats as the core must see them: round(x * 32768), clamped, NaN 0.
struct sample_case {
    float value;
    int16_t expected;
};

// Halves round away from zero: 0.5 / 32768 becomes 1 and -0.5 / 32768 becomes -1. The range is
// uneven, so -1.0 maps exactly to -32768 while 1.0 would be 32768 and is held at 32767. The sign
// of a NaN makes no difference.
const sample_case sample_cases[] = {
    {nan, 0},
    {-nan, 0},
    {inf, 32767},
    {-inf, -32768},
    {1e30f, 32767},
    {-1e30f, -32768},
    {1.0f, 32767},
    {-1.0f, -32768},
    {1.5f, 32767},
    {-7.0f, -32768},
    {std::numeric_limits<float>::denorm_min(), 0},
    {-std::numeric_limits<float>::denorm_min(), 0},
    {1e-39f, 0},
    {-0.0f, 0},
    {0.5f / 32768, 1},
    {-0.5f / 32768, -1},
    {1.5f / 32768, 2},
    {0.49f / 32768, 0},
    {32766.5f / 32768, 32767},
    {-32767.5f / 32768, -32768},
    {0.25f, 8192},
};

class AdapterHostileAudio : public testing::TestWithParam<std::tuple<plugin_format, parameter_values>> {};

// Every case at every position of the frame, with a plain signal around it.
TEST_P(AdapterHostileAudio, BecomesTheClampedSamplesAndGivesFiniteOutput) {
    const auto &[format, params] = GetParam();
    const std::unique_ptr<adapter_driver> adapter = make_adapter(format);
    set_controls(*adapter, params);

    // Two versions of one signal are kept in step: the floats the adapter gets, and the integers
    // the core must see for them.
    std::vector<int16_t> expected_input = stereo_signal(400, 17);
    stereo_floats input = to_floats(expected_input);
    // The 21 cases are 7 frames apart, so the last pair lands on frames 143 and 144, well inside
    // the 400. A longer table needs the signal to grow with it.
    std::size_t frame = 3;
    for (const sample_case &c : sample_cases) {
        // Each value goes into the left channel of one frame and the right channel of the next.
        // The first case sits at left frame 3 and right frame 4, which are the interleaved samples
        // 6 and 9.
        input.left[frame] = c.value;
        input.right[frame + 1] = c.value;
        expected_input[2 * frame] = c.expected;
        expected_input[2 * (frame + 1) + 1] = c.expected;
        frame += 7;
    }

    const stereo_floats output = run_once(*adapter, input);
    // Looks at the floats themselves before they are turned into integers for the comparison. The
    // upper bound is exclusive because the largest sample, 32767 / 32768, lies just below 1. The
    // fatal form stops at the first bad frame.
    for (std::size_t i = 0; i < output.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(output.left[i]) && std::isfinite(output.right[i])) << "frame " << i;
        ASSERT_TRUE(output.left[i] >= -1.0f && output.left[i] < 1.0f) << "frame " << i;
        ASSERT_TRUE(output.right[i] >= -1.0f && output.right[i] < 1.0f) << "frame " << i;
    }
    EXPECT_EQ(to_interleaved(output), core_render(params, expected_input));
}

const plugin_format formats[] = {plugin_format::ladspa, plugin_format::lv2, plugin_format::vst3};
// A VST3 host sends normalised values, which the VST3 suite checks itself.
const plugin_format float_control_formats[] = {plugin_format::ladspa, plugin_format::lv2};

// Returns a std::string so that the name functions below can append to it with +, which two plain
// character pointers do not allow.
std::string format_label(plugin_format format) { return format_name(format); }

// The lambda replaces the default numeric suffix with the format's name. Such names may hold only
// letters, digits and underscores, and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Each, Adapter, testing::ValuesIn(formats),
                         [](const auto &info) { return format_label(info.param); });

// Two formats and 19 cases give 38 tests, with names like LV2_delay_nan_takes_default. A new row
// therefore needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Both, AdapterControl,
                         testing::Combine(testing::ValuesIn(float_control_formats), testing::ValuesIn(control_cases)),
                         [](const auto &info) {
                             return format_label(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// One delay for each way the core renders a block: spans, rows, runs of
// one length and of the other, the plain step.
const parameter_values period_params[] = {
    {1, 100, 63, 127, 51}, {9, 2, 8, 32, 50}, {16, 3, 64, 96, 0},
    {17, 1, 1, 127, 100},  {32, 2, 8, 0, 50}, {90, 100, 100, 127, 100},
};

const buffer_layout layouts[] = {buffer_layout::separate, buffer_layout::in_place};

// The name from a function of its own: a structured binding's commas would
// split the macro's arguments.
std::string period_label(const testing::TestParamInfo<AdapterPeriods::ParamType> &info) {
    const auto &[format, layout, periods, params] = info.param;
    // Gives names such as LV2_in_place_periods_of_256_delay_90. Of the parameters only the delay
    // appears, so two rows of period_params with the same delay would produce the same name, which
    // the framework rejects.
    return format_label(format) + (layout == buffer_layout::separate ? "_separate_" : "_in_place_") + periods.name +
           "_delay_" + std::to_string(params[0]);
}

INSTANTIATE_TEST_SUITE_P(Each, AdapterPeriods,
                         testing::Combine(testing::ValuesIn(formats), testing::ValuesIn(layouts),
                                          testing::ValuesIn(period_cases), testing::ValuesIn(period_params)),
                         period_label);

// Both ends of the delay range and the defaults, because a wrongly converted input sample has to
// show in the output under quite different settings.
const parameter_values hostile_params[] = {{1, 100, 100, 127, 100}, {90, 0, 0, 0, 0}, defaults};

INSTANTIATE_TEST_SUITE_P(Each, AdapterHostileAudio,
                         testing::Combine(testing::ValuesIn(formats), testing::ValuesIn(hostile_params)),
                         [](const auto &info) {
                             // The parameter sets have no names, so the running index keeps the
                             // tests apart. It counts over the whole combination with the sets
                             // varying fastest: LADSPA has 0 to 2, LV2 3 to 5 and VST3 6 to 8.
                             return format_label(std::get<0>(info.param)) + "_" + std::to_string(info.index);
                         });

} // namespace
