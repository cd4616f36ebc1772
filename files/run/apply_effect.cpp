// SPDX-License-Identifier: MIT
#include "run/apply_effect.h"

#include "errors.h"
#include "input/input_audio.h"
#include "output/atomic_file.h"
#include "output/output_audio.h"
#include "output/output_types.h"
#include "parameter_table.h"
#include "run/effect_instance.h"
#include "run/progress.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quenvale {
namespace {

// Lower bound on the frames render_job reads at once; it rounds this up to whole blocks, so blocks
// of 1000 give chunks of 17000 frames, while a block of 20000 is a chunk by itself.
constexpr int32_t min_chunk_frames = 16384;

// The same name after resolving links and dots, or one file under two names.
bool same_file(const std::string &a, const std::string &b) {
    namespace fs = std::filesystem;
    // Error codes keep these calls from throwing. weakly_canonical accepts a path whose last parts
    // do not exist, so an output that is yet to be created can still be compared.
    std::error_code error_a, error_b, error_equivalent;
    const fs::path canonical_a = fs::weakly_canonical(a, error_a);
    const fs::path canonical_b = fs::weakly_canonical(b, error_b);
    if (!error_a && !error_b && canonical_a == canonical_b) return true;
    // Catches what the names cannot show, such as two hard links to one file. A path that does not
    // exist gives an error here and counts as a different file.
    return fs::equivalent(a, b, error_equivalent) && !error_equivalent;
}

// `dash` is what "-" stands for.
std::string shown_name(const std::string &path, const char *dash = "standard output") {
    return path == "-" ? dash : std::filesystem::path(path).filename().string();
}

// Refused before a byte goes out: a stream cannot be taken back.
void refuse_unfit_format(const effect_job &job, int sample_rate, bool stream) {
    // A format given by the caller wins over the one from the output's name, and the refusal names
    // whichever of the two decided it.
    const int format = job.format ? *job.format : output_format_for(job.output);
    const std::string refusal =
        format_refusal(format, sample_rate, stream, job.format ? "--type" : shown_name(job.output));
    if (!refusal.empty()) throw usage_error(refusal);
}

// A FIFO's open waits for a reader to come.
bool names_a_fifo(const std::string &path) {
    // stat follows links and does not open the file, so asking cannot block; a path that cannot be
    // examined counts as no FIFO.
    struct stat status {};
    return path != "-" && stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// "delay 20, threshold gain 2, ...": the values a run used.
std::string describe_parameters(const parameter_values &parameters) {
    std::string text;
    // Names and values are paired by index, so parameter_table must keep the order of
    // parameter_values.
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        std::string name = parameter_table[i].symbol;
        std::replace(name.begin(), name.end(), '_', ' ');
        text += (i == 0 ? "" : ", ") + name + " " + std::to_string(parameters[i]);
    }
    return text;
}

} // namespace

void render_job(const effect_library &library, const effect_job &job, input_audio &input,
                output_destination &output_file, output_destination *plot_file) {
    const int format = job.format ? *job.format : output_format_for(job.output);
    // Asked again here although apply_effect may have asked for a FIFO, because only the opened
    // destination tells whether it can seek, and callers may come straight to render_job.
    refuse_unfit_format(job, input.sample_rate(), !output_file.seekable());
    const std::optional<int64_t> frames = input.exact_frames();
    if (const std::string refusal = length_refusal(format, frames, job.format ? "--type" : shown_name(job.output));
        !refusal.empty())
        throw usage_error(refusal);
    output_audio output(output_file.descriptor(), output_file.seekable(), job.output,
                        format_for_length(format, frames, !output_file.seekable()), input.sample_rate());
    std::unique_ptr<run_picture> picture;
    if (plot_file) {
        const picture_labels labels{
            shown_name(job.input, "standard input") + "  \xe2\x86\x92  " + shown_name(job.output),
            describe_parameters(job.parameters) + "   \xc2\xb7   " + std::to_string(input.sample_rate()) + " Hz"};
        picture = job.draw_picture(input.sample_rate(), labels);
    }

    // One instance serves the whole run, since its delay lines must carry over from each chunk to
    // the next.
    effect_instance effect(library, job.parameters);
    std::optional<progress_bar> progress;
    // Exactly one of the two reports is in use: the loop calls report_progress only when no bar
    // exists, so an empty function is not called.
    if (!job.report_progress) progress.emplace(input.frames(), input.sample_rate());
    // Files are read and written in chunks of whole blocks, so that small
    // blocks do not turn into small system calls.
    const int32_t chunk_frames = job.block_frames * ((min_chunk_frames + job.block_frames - 1) / job.block_frames);
    // Two samples per frame, so 17000 frames take 34000 samples. block_frames must be at least 1,
    // as the rounding above divides by it.
    std::vector<int16_t> chunk(2 * static_cast<std::size_t>(chunk_frames));
    // The effect overwrites its samples in place, so the picture needs a copy taken beforehand;
    // without a picture this stays empty.
    std::vector<int16_t> original(picture ? chunk.size() : 0);
    int64_t frames_done = 0;
    while (const int32_t frames = input.read_stereo(chunk.data(), chunk_frames)) {
        if (picture) std::copy(chunk.begin(), chunk.begin() + 2 * frames, original.begin());
        // Counts in frames, hence the doubled offset into the samples. The last block may be
        // short: 2500 frames in blocks of 1024 go out as 1024, 1024 and 452.
        for (int32_t start = 0; start < frames; start += job.block_frames)
            effect.render(chunk.data() + 2 * start, std::min(job.block_frames, frames - start));
        output.write_stereo(chunk.data(), frames);
        if (picture) picture->add(original.data(), chunk.data(), frames);
        frames_done += frames;
        if (progress)
            progress->update(frames_done);
        else
            job.report_progress(frames_done, input.sample_rate());
        // Checked once per chunk, after its samples are written, so a stop takes effect at a
        // chunk's end and not within it.
        throw_if_requested(job.stop);
    }
    // An MP3 of no frames has no bytes at all, a file that no reader takes.
    if (frames_done == 0 && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        throw std::runtime_error(shown_name(job.input, "standard input") +
                                 ": holds no audio, and an MP3 cannot be empty; give another format for it");
    output.close();

    // A picture exists only if plot_file was given, so the pointer is not null here. An exception
    // from this step leaves before apply_effect reaches its commit.
    if (picture) picture->write(plot_file->descriptor(), job.plot);
    throw_if_requested(job.stop);
}

void apply_effect(const effect_library &library, const effect_job &job) {
    // "-" is compared as the descriptor it stands for, which a link to
    // /dev/stdout also leads to.
    if (!job.plot.empty() && (same_file(job.plot, job.output == "-" ? "/dev/stdout" : job.output) ||
                              same_file(job.plot, job.input == "-" ? "/dev/stdin" : job.input)))
        throw usage_error("--plot " + job.plot + ": the picture needs a file of its own");

    // Opened before the output, so that an input that fails to open ends the run with no
    // destination set up.
    input_audio input(job.input, job.stop);
    // Must come before the output is opened: that open would wait for a reader, only for the run
    // to be refused afterwards.
    if (names_a_fifo(job.output)) refuse_unfit_format(job, input.sample_rate(), true);
    output_destination output(job.output);
    std::optional<output_destination> plot;
    if (!job.plot.empty()) plot.emplace(job.plot);
    try {
        render_job(library, job, input, output, plot ? &*plot : nullptr);
    } catch (const interrupted &) {
        // With a file to replace, the old one is untouched until the commit and the exception
        // passes as it is; a stream may already have received samples, so the message says so.
        if (output.replaces_a_file()) throw;
        throw interrupted(shown_name(job.output) + " got part of the stream; no file was written");
    } catch (const reader_gone &) {
        throw;
    } catch (const usage_error &) {
        throw;
    } catch (const std::runtime_error &error) {
        // A stream cannot be taken back: say that some of it may have gone out.
        throw std::runtime_error(std::string(error.what()) + "; " +
                                 (output.replaces_a_file() ? "nothing was written"
                                                           : "no file was written; what went to " +
                                                                 shown_name(job.output) + " cannot be taken back"));
    }
    // Reached only when render_job returned normally, and outside the try block, so a failure here
    // does not get the endings added above. Without a plot the second entry is null.
    commit_together({output.pending(), plot ? plot->pending() : nullptr}, job.stop);
}

} // namespace quenvale
