// SPDX-License-Identifier: MIT
#include "batch/batch_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

namespace quenvale {
namespace {

// A batch that ends within this time never draws a line.
constexpr auto quiet_start = std::chrono::milliseconds(400);
constexpr auto redraw_interval = std::chrono::milliseconds(100);

} // namespace

// The later initialisers read the member seconds_, not the moved-from parameter, so seconds_ must
// stay declared before done_ and total_seconds_.
batch_progress::batch_progress(std::vector<double> seconds)
    : seconds_(std::move(seconds)), done_(seconds_.size(), 0.0),
      total_seconds_(std::accumulate(seconds_.begin(), seconds_.end(), 0.0)), terminal_(isatty(STDERR_FILENO) == 1) {}

batch_progress::~batch_progress() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void batch_progress::advance(std::size_t file, int64_t frames_done, int sample_rate) {
    const std::lock_guard lock(mutex_);
    const double seconds = static_cast<double>(frames_done) / sample_rate;
    // frames_done counts from the file's start, so only the change is added: at 48000 Hz, reports
    // of 48000 and then 96000 add one second each.
    done_seconds_ += seconds - done_[file];
    done_[file] = seconds;
    // A file longer than its header said, or one of unknown length, counts as long as it turns out.
    if (seconds > seconds_[file]) total_seconds_ += seconds - std::exchange(seconds_[file], seconds);
    draw(clock::now());
}

void batch_progress::file_done(std::size_t file) {
    const std::lock_guard lock(mutex_);
    ++files_done_;
    // A failed file counts as done, so the percent still reaches 100.
    done_seconds_ += seconds_[file] - done_[file];
    done_[file] = seconds_[file];
    draw(clock::now());
}

void batch_progress::print(const std::string &line) {
    const std::lock_guard lock(mutex_);
    if (drawn_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
    // Drawing began at least 400 ms after start_, so this backdating always satisfies the 100 ms
    // redraw interval.
    if (drawn_) last_draw_ = start_; // redraw at the next report
}

void batch_progress::draw(clock::time_point now) {
    // Passing the quiet_start test also keeps elapsed well above zero for the division below.
    if (!terminal_ || now - start_ < quiet_start || now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    drawn_ = true;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // With no length known yet the total is 0, which shows as 0%; the cap keeps rounding in the
    // running sums from passing 100.
    const int percent = total_seconds_ > 0 ? static_cast<int>(std::min(1.0, done_seconds_ / total_seconds_) * 100) : 0;
    const int seconds = static_cast<int>(elapsed);
    // The trailing erase removes what a longer previous line left behind.
    std::fprintf(stderr, "\r%zu/%zu files  %3d%%  %d:%02d  %.1fx real time\033[K", files_done_, seconds_.size(),
                 percent, seconds / 60, seconds % 60, done_seconds_ / elapsed);
    std::fflush(stderr);
}

} // namespace quenvale
