// SPDX-License-Identifier: MIT
#include "demo.h"

#include "demo_material.h"
#include "errors.h"
#include "input/input_audio.h"
#include "interrupt.h"
#include "output/output_audio.h"
#include "output/output_destination.h"
#include "run/apply_effect.h"
#include "run_plot.h"
#include "standard_output.h"

#include <filesystem>
#include <stdexcept>

namespace quenvale {

// Builds a self-contained run in `folder`: synthesised material goes to demo-in.wav, is read back,
// rendered to demo-out.wav and drawn into demo.png. The three destinations stay pending until
// commit_together publishes them, so a failure on the way leaves no partial set.
void run_demo(const effect_library &library, const parameter_values &parameters, int block_frames,
              const std::string &folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder that already exists sets no error, so "." works as well.
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error(folder + ": cannot create the folder: " + error.message());

    const std::string input = (fs::path(folder) / "demo-in.wav").string();
    const std::string output = (fs::path(folder) / "demo-out.wav").string();
    const std::string plot = (fs::path(folder) / "demo.png").string();
    output_destination input_file(input);
    if (!input_file.replaces_a_file()) throw std::runtime_error(input + ": the demo writes regular files only");
    output_destination output_file(output);
    output_destination plot_file(plot);
    try {
        const std::vector<int16_t> material = demo_material();
        output_audio audio(input_file.descriptor(), true, input, {SF_FORMAT_WAV | SF_FORMAT_PCM_16}, demo_sample_rate);
        // write_stereo takes frames, not samples: 8 interleaved values are 4 frames.
        audio.write_stereo(material.data(), static_cast<int32_t>(material.size() / 2));
        audio.close();
        // The material is read back from the new file, not yet under its
        // name: all three files appear together or none does.
        input_audio written(input_file.descriptor(), input, signal_stop());
        const effect_job job{.input = input,
                             .output = output,
                             .plot = plot,
                             .block_frames = block_frames,
                             .parameters = parameters,
                             .stop = signal_stop(),
                             .draw_picture = make_plot};
        render_job(library, job, written, output_file, &plot_file);
    } catch (const interrupted &) {
        // Rethrown as it is, because the next handler would turn it into a plain runtime_error and
        // main could no longer tell it by type.
        throw;
    } catch (const std::runtime_error &failure) {
        throw std::runtime_error(std::string(failure.what()) + "; nothing was written");
    }
    // Outside the try block, so a failed commit is not reported with "nothing was written".
    commit_together({input_file.pending(), output_file.pending(), plot_file.pending()}, signal_stop());
    if (pending_interrupt()) return; // the caller ends the run by it
    write_standard_output("demo material: " + input + "\nwith the effect: " + output + "\npicture: " + plot + "\n");
}

} // namespace quenvale
