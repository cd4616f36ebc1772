// SPDX-License-Identifier: MIT
#include "demo.h"

#include "apply_effect.h"
#include "atomic_file.h"
#include "audio_file.h"
#include "demo_material.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace quenvale {

void run_demo(const EffectLibrary &library, const parameter_values &parameters, int block_frames,
              const std::string &folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error(folder + ": cannot create the folder: " + error.message());

    const std::string input = (fs::path(folder) / "demo-in.wav").string();
    const std::string output = (fs::path(folder) / "demo-out.wav").string();
    const std::string plot = (fs::path(folder) / "demo.png").string();
    {
        const std::vector<int16_t> material = demo_material();
        AtomicFile file(input);
        OutputAudio audio(file.descriptor(), input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, demo_sample_rate);
        audio.write_stereo(material.data(), static_cast<int32_t>(material.size() / 2));
        audio.close();
        file.commit();
    }
    apply_effect(library, EffectJob{input, output, plot, block_frames, parameters});
    std::cout << "demo material: " << input << "\nwith the effect: " << output << "\npicture: " << plot << "\n";
}

} // namespace quenvale
