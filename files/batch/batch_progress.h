// SPDX-License-Identifier: MIT
// One progress line on stderr for a whole batch (files done, overall percent,
// elapsed time, speed against real time), drawn only on a terminal; the
// workers report into it from their threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quenvale {

class batch_progress {
public:
    // `seconds` holds each file's length as far as known beforehand, else 0.
    explicit batch_progress(std::vector<double> seconds);
    ~batch_progress();
    batch_progress(const batch_progress &) = delete;
    batch_progress &operator=(const batch_progress &) = delete;

    void advance(std::size_t file, int64_t frames_done, int sample_rate);
    void file_done(std::size_t file);
    // Prints `line` on a line of its own, clear of the progress line.
    void print(const std::string &line);

private:
    using clock = std::chrono::steady_clock;
    void draw(clock::time_point now); // with mutex_ held

    std::mutex mutex_;
    std::vector<double> seconds_;
    std::vector<double> done_;
    double total_seconds_ = 0;
    double done_seconds_ = 0;
    std::size_t files_done_ = 0;
    bool terminal_;
    bool drawn_ = false;
    clock::time_point start_ = clock::now();
    clock::time_point last_draw_ = start_;
};

} // namespace quenvale
