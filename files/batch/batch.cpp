// SPDX-License-Identifier: MIT
#include "batch/batch.h"

#include "batch/batch_progress.h"
#include "errors.h"
#include "output/output_audio.h"
#include "output/output_types.h"
#include "run/apply_effect.h"

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <mutex>
#include <thread>

namespace quenvale {
namespace {

namespace fs = std::filesystem;

// The input's own extension where the command writes that format, else "wav".
std::string output_extension(const fs::path &input) {
    std::string extension = input.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return format_for_type(extension) ? extension : "wav";
}

struct known_header {
    double seconds = 0; // 0 when not known
    int sample_rate = 0;
};

// What each input's header tells of it, for the progress line and for the
// formats that take only some rates; pipes and devices are not opened ahead
// of their turn.
std::vector<known_header> known_headers(const std::vector<std::string> &inputs) {
    std::vector<known_header> headers;
    for (const std::string &input : inputs) {
        struct stat status {};
        SF_INFO info{};
        SNDFILE *file = stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                            ? sf_open(input.c_str(), SFM_READ, &info)
                            : nullptr;
        known_header header;
        if (file != nullptr && info.samplerate > 0) {
            header.sample_rate = info.samplerate;
            if (info.frames != SF_COUNT_MAX) header.seconds = static_cast<double>(info.frames) / info.samplerate;
        }
        headers.push_back(header);
        if (file != nullptr) sf_close(file);
    }
    return headers;
}

void make_folder(const std::string &folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error && error != std::errc::file_exists)
        throw std::runtime_error("--output-dir " + folder + ": cannot make the folder: " + error.message());
    if (!fs::is_directory(folder, error))
        throw std::runtime_error("--output-dir " + folder + ": exists and is not a folder");
}

// Descriptors a worker holds while it runs a file: the input, the output's
// folder and the output itself.
constexpr long descriptors_per_worker = 3;
// Kept free for what the process opens besides, for a moment at a time.
constexpr long spare_descriptors = 4;

// As many workers as the limit of open files leaves room for, counting the
// descriptors already open, and at least one.
std::size_t workers_the_limit_allows() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    std::error_code error;
    long open_now = -1; // the listing's own descriptor is not counted
    for (auto entry = fs::directory_iterator("/proc/self/fd", error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        ++open_now;
    if (open_now < 0) open_now = 3;
    const long room = static_cast<long>(limit.rlim_cur) - open_now - spare_descriptors;
    return static_cast<std::size_t>(std::max(1L, room / descriptors_per_worker));
}

// One line for the end of a batch in which `failed` of `total` files failed.
std::string failure_summary(std::size_t failed, std::size_t total, const std::string &folder) {
    if (total == 1) return "the one file failed; nothing was written to " + folder;
    if (failed == total) return "all " + std::to_string(total) + " files failed; nothing was written to " + folder;
    return std::to_string(failed) + " of " + std::to_string(total) + " files failed; the others are in " + folder;
}

// A file that meets "too many open files" waits until another worker has
// closed the files of one it finished, then tries again; it fails only when
// no other worker is running a file that could free some.
class descriptor_queue {
public:
    explicit descriptor_queue(const interruption &stop) : stop_(stop) {}

    // Before a file is opened; returns a ticket for may_retry().
    uint64_t before() {
        const std::lock_guard lock(mutex_);
        ++running_;
        return finished_;
    }
    // After a file, done or failed for another reason, has closed its files.
    void finished() {
        {
            const std::lock_guard lock(mutex_);
            --running_;
            ++finished_;
        }
        changed_.notify_all();
    }
    // After a file met the limit: true when it may be tried again.
    bool may_retry(uint64_t ticket) {
        std::unique_lock lock(mutex_);
        --running_;
        changed_.notify_all();
        while (finished_ == ticket && running_ > 0 && !stop_.requested())
            changed_.wait_for(lock, std::chrono::milliseconds(100));
        return finished_ != ticket && !stop_.requested();
    }

private:
    const interruption &stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t running_ = 0;
    uint64_t finished_ = 0;
};

} // namespace

std::vector<std::string> batch_outputs(const std::vector<std::string> &inputs, const std::string &output_dir,
                                       const std::string &type) {
    if (output_dir.empty())
        throw usage_error("--output-dir \"\": an empty name is not a folder; give one (. for the current folder)");
    std::vector<std::string> outputs;
    std::map<std::string, std::string> input_for_output;
    for (const std::string &input : inputs) {
        const fs::path path(input);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            std::string folder = input;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            throw usage_error(folder + "/ is a folder; give the audio files in it (" + folder + "/*.wav)");
        }
        const std::string output = (fs::path(output_dir) / path.stem())
                                       .concat("." + (type.empty() ? output_extension(path) : type))
                                       .lexically_normal()
                                       .string();
        const auto [earlier, is_new] = input_for_output.emplace(output, input);
        if (!is_new)
            throw usage_error(earlier->second + " and " + input + " would both be written to " + output +
                              "; nothing was written");
        outputs.push_back(output);
    }
    return outputs;
}

int run_batch(const effect_library &library, const batch_job &job) {
    const std::vector<std::string> outputs = batch_outputs(job.inputs, job.output_dir, job.type);
    const std::size_t requested = static_cast<std::size_t>(
        job.jobs > 0 ? job.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    const std::size_t workers = std::min({requested, workers_the_limit_allows(), job.inputs.size()});
    if (job.jobs > 0 && workers < std::min(requested, job.inputs.size()))
        std::fprintf(stderr, "quenvale: --jobs %d lowered to %zu: the limit of open files (ulimit -n) allows no more\n",
                     job.jobs, workers);
    const std::optional<int> format = job.type.empty() ? std::nullopt : format_for_type(job.type);
    const std::vector<known_header> headers = known_headers(job.inputs);
    // A rate the --type format cannot take is refused before anything is written.
    for (std::size_t i = 0; format && i < headers.size(); ++i)
        if (headers[i].sample_rate > 0)
            if (const std::string refusal = format_refusal(*format, headers[i].sample_rate, false, "--type");
                !refusal.empty())
                throw usage_error(job.inputs[i] + ": " + refusal);
    make_folder(job.output_dir);

    std::vector<double> seconds;
    seconds.reserve(headers.size());
    for (const known_header &header : headers) seconds.push_back(header.seconds);
    batch_progress progress(std::move(seconds));
    descriptor_queue descriptors(job.stop);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0}, finished{0};
    const auto work = [&] {
        for (std::size_t i; !job.stop.requested() && (i = next++) < job.inputs.size();) {
            const effect_job single{.input = job.inputs[i],
                                    .output = outputs[i],
                                    .format = format,
                                    .block_frames = job.block_frames,
                                    .parameters = job.parameters,
                                    .stop = job.stop,
                                    .report_progress = [&progress, i](int64_t frames_done, int sample_rate) {
                                        progress.advance(i, frames_done, sample_rate);
                                    }};
            for (bool again = true; again;) {
                again = false;
                const uint64_t ticket = descriptors.before();
                try {
                    apply_effect(library, single);
                    ++finished;
                } catch (const out_of_descriptors &error) {
                    if (descriptors.may_retry(ticket)) {
                        again = true;
                        continue;
                    }
                    if (job.stop.requested()) return;
                    progress.print(std::string("quenvale: ") + error.what());
                    ++failed;
                    break;
                } catch (const std::exception &error) {
                    descriptors.finished();
                    if (job.stop.requested()) return; // the stop, or what it cut short
                    progress.print(std::string("quenvale: ") + error.what());
                    ++failed;
                    break;
                }
                descriptors.finished();
            }
            progress.file_done(i);
        }
    };
    // The calling thread is a worker too, so a batch whose threads cannot
    // start (a limit of memory or of processes) still runs, on fewer.
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    std::string start_failure;
    for (std::size_t w = 1; w < workers && start_failure.empty(); ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &error) {
            start_failure = error.what();
        }
    }
    if (!start_failure.empty())
        progress.print("quenvale: only " + std::to_string(threads.size() + 1) + " of " + std::to_string(workers) +
                       " workers could start (" + start_failure + "); the batch runs on those");
    work();
    for (std::thread &thread : threads) thread.join();

    if (job.stop.requested())
        throw interrupted(std::to_string(finished) + " of " + std::to_string(job.inputs.size()) +
                          " outputs were finished and stay in " + job.output_dir + ", no unfinished one was written");
    if (failed > 0) {
        progress.print("quenvale: " + failure_summary(failed, job.inputs.size(), job.output_dir));
        return 1;
    }
    return 0;
}

} // namespace quenvale
