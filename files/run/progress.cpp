// SPDX-License-Identifier: MIT
#include "run/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace quenvale {
namespace {

constexpr auto quiet_start = std::chrono::milliseconds(400);
constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr int bar_width = 30;

} // namespace

progress_bar::progress_bar(int64_t total_frames, int sample_rate)
    : total_frames_(total_frames), sample_rate_(sample_rate), terminal_(isatty(STDERR_FILENO) == 1) {}

progress_bar::~progress_bar() {
    // Goes back to the first column and erases to the end of the line, but only if a bar was
    // drawn, so short or redirected runs leave stderr untouched.
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void progress_bar::update(int64_t frames_done) {
    if (!terminal_) return;
    const clock::time_point now = clock::now();
    // last_draw_ begins equal to start_, so the first drawing waits for quiet_start and later ones
    // for redraw_interval.
    if (now - start_ < quiet_start || now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    drawn_ = true;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Seconds of audio per second elapsed: 441000 frames at 44100 Hz after 2 s give 5.0. The quiet
    // start keeps elapsed above zero.
    const double speed = static_cast<double>(frames_done) / sample_rate_ / elapsed;
    const int seconds = static_cast<int>(elapsed);
    if (total_frames_ > 0) {
        // Capped at 1, since frames beyond the announced total would make bar_width - filled
        // negative; a share of 0.5 gives 15 of each character.
        const double share = std::min(1.0, static_cast<double>(frames_done) / static_cast<double>(total_frames_));
        const int filled = static_cast<int>(share * bar_width);
        const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                                std::string(static_cast<std::size_t>(bar_width - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%  %d:%02d  %.1fx real time\033[K", bar.c_str(), static_cast<int>(share * 100),
                     seconds / 60, seconds % 60, speed);
    } else {
        std::fprintf(stderr, "\r%.1f s processed  %d:%02d  %.1fx real time\033[K",
                     static_cast<double>(frames_done) / sample_rate_, seconds / 60, seconds % 60, speed);
    }
    std::fflush(stderr);
}

} // namespace quenvale
