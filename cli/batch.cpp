// SPDX-License-Identifier: MIT
#include "batch.h"

#include "apply_effect.h"
#include "audio_file.h"
#include "batch_progress.h"
#include "errors.h"
#include "interrupt.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

namespace quenvale {
namespace {

namespace fs = std::filesystem;

// The input's own extension where libsndfile can write that format, else "wav".
std::string output_extension(const fs::path &input) {
    std::string extension = input.extension().string();
    // extension() includes the dot, which is dropped here; a name without an extension stays
    // empty.
    if (!extension.empty()) extension.erase(0, 1);
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // output_format_for falls back to WAV for an extension it does not know, so a WAV answer
    // counts as writable only when the extension really is "wav". The input's own spelling is
    // returned: "FLAC" stays "FLAC" where that format can be written.
    const bool writable = lower == "wav" || (output_format_for("x." + lower) & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV;
    return writable ? extension : "wav";
}

// Each input's length in seconds where its header tells it, for the progress
// line; pipes and devices are not opened ahead of their turn.
std::vector<double> known_lengths(const std::vector<std::string> &inputs) {
    // One entry per input, in input order, because the progress calls in run_batch identify a file
    // by the same index.
    std::vector<double> seconds;
    for (const std::string &input : inputs) {
        struct stat status {};
        SF_INFO info{};
        SNDFILE *file = stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                            ? sf_open(input.c_str(), SFM_READ, &info)
                            : nullptr;
        // 96000 frames at 48000 Hz give 2.0 seconds. A file that cannot be opened, or whose length
        // is unknown, gets 0.0 and does not stop the batch here.
        seconds.push_back(file != nullptr && info.samplerate > 0 && info.frames != SF_COUNT_MAX
                              ? static_cast<double>(info.frames) / info.samplerate
                              : 0.0);
        if (file != nullptr) sf_close(file);
    }
    return seconds;
}

void make_folder(const std::string &folder) {
    // EEXIST is also what mkdir reports when the name belongs to a plain file, so it passes here
    // and the stat below tells the two cases apart.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("--output-dir " + folder + ": cannot make the folder: " + std::strerror(errno));
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw std::runtime_error("--output-dir " + folder + ": exists and is not a folder");
}

} // namespace

// Works out every output name before anything is written and throws usage_error when two inputs
// share one, as x/a.wav and y/a.wav do, or one input listed twice. The result runs parallel to
// job.inputs.
std::vector<std::string> batch_outputs(const batch_job &job) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> input_for_output;
    for (const std::string &input : job.inputs) {
        const fs::path path(input);
        // With output folder "out" and type "flac", "in/a.b.wav" becomes "out/a.b.flac": the type
        // is appended to the stem, so an inner dot survives. Normalizing makes equivalent
        // spellings of a path compare equal.
        const std::string output = (fs::path(job.output_dir) / path.stem())
                                       .concat("." + (job.type.empty() ? output_extension(path) : job.type))
                                       .lexically_normal()
                                       .string();
        // emplace leaves an existing entry alone, so on a clash `earlier` still holds the first
        // input for the message.
        const auto [earlier, is_new] = input_for_output.emplace(output, input);
        if (!is_new)
            throw usage_error(earlier->second + " and " + input + " would both be written to " + output +
                              "; nothing was written");
        outputs.push_back(output);
    }
    return outputs;
}

// Returns 0 when every file succeeded and 1 when some failed. Names are checked before the folder
// is made, so a clash leaves the disk untouched.
int run_batch(const effect_library &library, const batch_job &job) {
    const std::vector<std::string> outputs = batch_outputs(job);
    make_folder(job.output_dir);

    const std::optional<int> format = job.type.empty() ? std::nullopt : output_format_for_type(job.type);
    batch_progress progress(known_lengths(job.inputs));
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0}, finished{0};
    const auto work = [&] {
        // The interrupt is tested before an index is taken, so no new file starts after one. With
        // three inputs and two workers, the indices 0 to 2 are handed out once each, and 3 and 4
        // end the loops.
        for (std::size_t i; !pending_interrupt() && (i = next++) < job.inputs.size();) {
            effect_job single{job.inputs[i],
                              outputs[i],
                              "",
                              format,
                              job.block_frames,
                              job.parameters,
                              [&progress, i](int64_t frames_done, int sample_rate) {
                                  progress.advance(i, frames_done, sample_rate);
                              }};
            // An exception leaving a thread would terminate the process, so each failure is
            // caught, printed and counted here while the other files go on.
            try {
                apply_effect(library, single);
                ++finished;
            } catch (const std::exception &error) {
                if (pending_interrupt()) return; // the interrupt, or what it cut short
                progress.print(std::string("quenvale: ") + error.what());
                ++failed;
            }
            progress.file_done(i);
        }
    };
    // At least one job and no more than there are inputs: 8 jobs for 3 files give 3 workers, 0
    // jobs give 1.
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, job.jobs)), job.inputs.size());
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread is itself a worker.
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    // The threads use this function's locals by reference, and the counts below are final only
    // once all have joined.
    for (std::thread &thread : threads) thread.join();

    // Tested ahead of the failures, so an interrupted run reports the interrupt first.
    if (const int signal_number = pending_interrupt()) {
        progress.print("quenvale: interrupted; " + std::to_string(finished) + " of " +
                       std::to_string(job.inputs.size()) + " outputs were finished and stay in " + job.output_dir +
                       ", no unfinished one was written");
        die_by_signal(signal_number);
    }
    if (failed > 0) {
        progress.print("quenvale: " + std::to_string(failed) + " of " + std::to_string(job.inputs.size()) +
                       " files failed; the others are in " + job.output_dir);
        return 1;
    }
    return 0;
}

} // namespace quenvale
