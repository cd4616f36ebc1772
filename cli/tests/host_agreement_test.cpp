// SPDX-License-Identifier: MIT
// The command and the plug-ins in real hosts (LADSPA in sox, LV2 in
// lv2apply) agree sample for sample on the same floating-point file.
#include "audio_fixture.h"
#include "command.h"
#include "parameter_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace {

constexpr int rate = 44100;

// Samples of a floating-point file as the effect's 16-bit values, exactly:
// the plug-ins write x / 32768.
std::vector<int32_t> read_scaled(const std::string &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file == nullptr) return {};
    std::vector<float> floats(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, floats.data(), info.frames);
    sf_close(file);
    std::vector<int32_t> samples;
    samples.reserve(floats.size());
    for (const float x : floats) samples.push_back(static_cast<int32_t>(std::lround(x * 32768.0)));
    return samples;
}

// The parameters' defaults: the command's options, and each host's own form.
std::vector<std::string> default_options() {
    std::vector<std::string> options;
    for (const auto &info : quenvale::parameter_table) {
        std::string option = std::string("--") + info.symbol;
        std::replace(option.begin(), option.end(), '_', '-');
        options.insert(options.end(), {option, std::to_string(info.default_value)});
    }
    return options;
}

std::string ladspa_defaults() {
    std::string values;
    for (const auto &info : quenvale::parameter_table) values += " " + std::to_string(info.default_value);
    return values;
}

std::string lv2_defaults() {
    std::string controls;
    for (const auto &info : quenvale::parameter_table)
        controls += std::string(" -c ") + info.symbol + " " + std::to_string(info.default_value);
    return controls;
}

struct host_case {
    const char *name;
    std::string script; // in.wav to host.wav, 32-bit float, the parameters' defaults
};

void PrintTo(const host_case &c, std::ostream *out) { *out << c.name; }

class HostAgreement : public ::testing::TestWithParam<host_case> {};

TEST_P(HostAgreement, SameFloatFileSameSamples) {
    scratch_folder folder;
    // A busy signal, exact halves of a step, and values beyond full scale.
    std::vector<float> input;
    for (const int16_t sample : test_signal(20000, 2)) input.push_back(static_cast<float>(sample) / 32768.0f);
    const float specials[] = {0.5f / 32768, -0.5f / 32768, 2.5f / 32768, -2.5f / 32768, 1.5f, -1.7f, 1.0f, -1.0f};
    for (std::size_t i = 0; i < input.size(); i += 53) input[i] = specials[(i / 53) % std::size(specials)];
    write_audio_float(folder.path("in.wav"), input, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    std::vector<std::string> arguments = default_options();
    arguments.insert(arguments.end(), {folder.path("in.wav"), folder.path("ours.wav")});
    const command_result ours = run_quenvale(arguments);
    ASSERT_EQ(ours.exit_code, 0) << ours.err;
    const command_result host = run_shell(GetParam().script, folder.root(), [] {
        setenv("LADSPA_PATH", QUENVALE_LADSPA_DIR, 1);
        setenv("LV2_PATH", QUENVALE_LV2_DIR, 1);
    });
    ASSERT_EQ(host.exit_code, 0) << host.err;

    const decoded_audio command = read_audio(folder.path("ours.wav"));
    const std::vector<int32_t> expected(command.samples.begin(), command.samples.end());
    EXPECT_EQ(read_scaled(folder.path("host.wav")), expected);
}

const host_case host_cases[] = {
    {"ladspa_in_sox",
     "sox -D in.wav -e floating-point -b 32 host.wav ladspa quenvale-ladspa.so quenvale" + ladspa_defaults()},
    {"lv2_in_lv2apply", "lv2apply -i in.wav -o host.wav" + lv2_defaults() + " urn:quenvale:quenvale"},
};

INSTANTIATE_TEST_SUITE_P(Hosts, HostAgreement, ::testing::ValuesIn(host_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
