// SPDX-License-Identifier: MIT
// A one-line progress bar on stderr (percent, elapsed time, speed against
// real time), drawn only when stderr is a terminal and the work has already
// taken a moment; erased again when done.
#pragma once

#include <chrono>
#include <cstdint>

namespace quenvale {

class progress_bar {
public:
    // `total_frames` 0 or less: the length is not known, no percent is shown.
    progress_bar(int64_t total_frames, int sample_rate);
    ~progress_bar();
    progress_bar(const progress_bar &) = delete;
    progress_bar &operator=(const progress_bar &) = delete;

    void update(int64_t frames_done);

private:
    using clock = std::chrono::steady_clock;
    int64_t total_frames_;
    double sample_rate_;
    bool terminal_;
    bool drawn_ = false;
    clock::time_point start_ = clock::now();
    clock::time_point last_draw_ = start_;
};

} // namespace quenvale
