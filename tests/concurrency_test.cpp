// SPDX-License-Identifier: MIT
// Records rendered on many threads at once, each with its own mix of formats,
// flags, parameter changes and cleanups, end exactly as when the same calls
// run one record after another on one thread.
#include "test_host.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int thread_count = 16;
constexpr int records_per_thread = 4;
constexpr int steps_per_record = 120;

// How one call hands its block over: the format and the record's flags.
struct block_call {
    uint8_t channels, bits, mute, force;
};

// Processed, muted, forced and silenced blocks; stereo 16-bit twice as often.
constexpr block_call calls[] = {
    {2, 16, 0, 0}, {2, 16, 0, 0}, {2, 16, 1, 0}, {2, 16, 1, 1}, {1, 8, 0, 1}, {1, 8, 0, 0}, {6, 24, 0, 0},
};

// Elements a block must hold for either path of the render.
std::size_t block_elements(const block_call &call, int32_t frames) {
    if (frames <= 0) return 0;
    const auto processed = static_cast<std::size_t>(frames) * 2;
    const auto silenced = std::size_t{call.bits} * call.channels * static_cast<std::size_t>(frames) / 16;
    return std::max(processed, silenced);
}

// One record and the pseudo-random calls made on it. Two tracks with the same
// seed make the same calls, whichever thread runs them and whatever runs
// alongside; `log` keeps every block as the render left it.
class record_track {
public:
    explicit record_track(unsigned seed) : rng_(seed) {
        host_.set(random_params());
        // A record that starts from arbitrary memory with a valid position.
        if (seed % 2 == 1)
            for (guarded_buffer<int16_t> *line : {&host_.left, &host_.right}) {
                for (std::size_t i = 1; i < line->size(); ++i) (*line)[i] = sample();
                (*line)[0] = static_cast<int16_t>(std::uniform_int_distribution<int>(0, PLUGIN_RING_SIZE - 1)(rng_));
            }
    }

    void step() {
        const int choice = std::uniform_int_distribution<int>(0, 19)(rng_);
        if (choice == 0) {
            EXPECT_EQ(library_under_test().cleanup(nullptr, &host_.record[0]), 0);
        } else if (choice <= 2) {
            host_.set(random_params());
        } else {
            render();
        }
    }

    const test_host &host() const { return host_; }
    const std::vector<int16_t> &log() const { return log_; }

private:
    void render() {
        const block_call &call = calls[std::uniform_int_distribution<std::size_t>(0, std::size(calls) - 1)(rng_)];
        const int32_t frames = std::uniform_int_distribution<int32_t>(-2, 600)(rng_);
        guarded_buffer<int16_t> block(block_elements(call, frames));
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = sample();
        host_.set_flags(call.mute, call.force);
        host_.render(block, frames, call.channels, call.bits);
        const std::vector<int16_t> rendered = block.contents();
        log_.insert(log_.end(), rendered.begin(), rendered.end());
    }

    host_params random_params() {
        const auto in = [this](int lo, int hi) {
            return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng_));
        };
        return {in(1, 90), in(0, 100), in(0, 100), in(0, 127), in(0, 100)};
    }

    int16_t sample() { return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng_)); }

    std::mt19937 rng_;
    test_host host_;
    std::vector<int16_t> log_;
};

std::vector<std::unique_ptr<record_track>> make_tracks() {
    std::vector<std::unique_ptr<record_track>> tracks;
    for (unsigned i = 0; i < thread_count * records_per_thread; ++i)
        tracks.push_back(std::make_unique<record_track>(700 + i));
    return tracks;
}

TEST(Concurrency, ManyRecordsOnManyThreadsMatchRenderingThemOneByOne) {
    const auto one_by_one = make_tracks();
    for (const auto &track : one_by_one)
        for (int s = 0; s < steps_per_record; ++s) track->step();

    // Each thread interleaves the calls of its own records; all start together.
    const auto concurrent = make_tracks();
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int s = 0; s < steps_per_record; ++s)
                for (int r = 0; r < records_per_thread; ++r) concurrent[t * records_per_thread + r]->step();
        });
    for (auto &thread : threads) thread.join();

    for (std::size_t i = 0; i < concurrent.size(); ++i) {
        const test_host &expected = one_by_one[i]->host();
        const test_host &actual = concurrent[i]->host();
        EXPECT_EQ(concurrent[i]->log(), one_by_one[i]->log()) << "blocks of record " << i;
        EXPECT_EQ(actual.left.contents(), expected.left.contents()) << "left line of record " << i;
        EXPECT_EQ(actual.right.contents(), expected.right.contents()) << "right line of record " << i;
        EXPECT_TRUE(actual.intact()) << "record " << i;
    }
}

} // namespace
