// SPDX-License-Identifier: MIT
// quenvale: applies the Quenvale effect to audio files.
#include "batch/batch.h"
#include "batch_options.h"
#include "demo.h"
#include "effect_library.h"
#include "errors.h"
#include "interrupt.h"
#include "library_location.h"
#include "open_descriptors.h"
#include "options.h"
#include "run/apply_effect.h"
#include "run_plot.h"
#include "standard_output.h"

#include <csignal>

#include <iostream>

namespace {

using namespace quenvale;

// A bare name would send dlopen searching the system's library folders.
std::string library_path(const command_options &options) {
    // An empty name stands for no --plugin at all; the parser has already refused an empty one
    // that was typed.
    if (options.plugin.empty()) return bundled_library_path();
    // "effect.so" becomes "./effect.so", while "lib/effect.so" already has a slash and passes
    // unchanged.
    if (options.plugin.find('/') == std::string::npos) return "./" + options.plugin;
    return options.plugin;
}

// Carries out one parsed command and returns its exit status. The library is loaded first because
// the parameter listing and the checks need the ranges it reports.
int run(const command_options &options) {
    const effect_library library(library_path(options));
    const parameter_ranges ranges = library.ranges();
    if (options.list_parameters) {
        write_standard_output(parameter_listing(ranges));
        return 0;
    }
    if (options.list_presets) {
        write_standard_output(preset_listing());
        return 0;
    }
    // Checked before any audio file is opened, so a bad value or preset ends the run with no
    // output begun.
    const parameter_values parameters = checked_parameters(options, ranges);
    // A batch returns its own status here and skips the interrupt check that the demo and
    // single-file runs share below.
    if (options.output_dir)
        return run_batch(library, batch_job{options.inputs, *options.output_dir, options.output_type, options.jobs,
                                            options.block_frames, parameters, signal_stop()});
    if (options.demo_folder)
        run_demo(library, parameters, options.block_frames, *options.demo_folder);
    else
        apply_effect(library, effect_job{.input = options.input,
                                         .output = options.output,
                                         .plot = options.plot,
                                         .format = options.output_format,
                                         .block_frames = options.block_frames,
                                         .parameters = parameters,
                                         .stop = signal_stop(),
                                         .draw_picture = make_plot});
    // A signal held back while the outputs were committed ends the run now.
    if (const int signal_number = pending_interrupt()) {
        std::cerr << "quenvale: interrupted once everything was written\n";
        die_by_signal(signal_number);
    }
    return 0;
}

} // namespace

// Turns each outcome into an exit status or a death by signal. The specific handlers must stay
// ahead of std::exception, which would otherwise take their cases.
int main(int argc, char **argv) {
    // Comes before anything is opened: a new file gets the lowest free descriptor, so with 2
    // closed an output could become standard error and receive the messages.
    hold_closed_standard_descriptors();
    command_options options;
    // An engaged optional ends the command even when it holds 0, as after --help.
    if (const auto status = parse_command_line(argc, argv, options)) return *status;
    // Must precede run, whose file code polls signal_stop() and relies on the handlers to set it.
    catch_interrupts();
    try {
        return run(options);
    } catch (const usage_error &error) {
        std::cerr << "quenvale: " << error.what() << "\n";
        return 2;
    } catch (const reader_gone &) {
        // SIGPIPE is ignored from catch_interrupts on, so the run unwinds first and only then ends
        // by the signal, as a shell expects of a broken pipe.
        die_by_signal(SIGPIPE);
    } catch (const interrupted &what_was_written) {
        std::cerr << "quenvale: interrupted; " << what_was_written.what() << "\n";
        die_by_signal(pending_interrupt());
    } catch (const std::exception &error) {
        // An interrupt often surfaces as another failure first, e.g. a read cut short.
        if (const int signal_number = pending_interrupt()) {
            std::cerr << "quenvale: interrupted; nothing was written\n";
            die_by_signal(signal_number);
        }
        std::cerr << "quenvale: " << error.what() << "\n";
        return 1;
    }
}
