// SPDX-License-Identifier: MIT
// Different records rendered on several threads at once give exactly the
// results of rendering them one after another.
#include "host.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Job {
    explicit Job(unsigned seed) : rng(seed) {
        std::uniform_int_distribution<int> delay(1, 90), level(0, 100), feedback(0, 127), sample(-32768, 32767);
        host = std::make_unique<Host>(Params{static_cast<int16_t>(delay(rng)), 3, static_cast<int16_t>(level(rng)),
                                             static_cast<int16_t>(feedback(rng)), 45});
        input.resize(2 * 4096);
        for (auto &s : input) s = static_cast<int16_t>(sample(rng) / 4);
    }

    // Renders the input a block at a time, many times over, keeping the last output.
    void run() {
        for (int pass = 0; pass < 40; ++pass)
            for (std::size_t at = 0; at < input.size(); at += 2 * 256)
                output = host->render(std::vector<int16_t>(input.begin() + at, input.begin() + at + 2 * 256));
    }

    std::mt19937 rng;
    std::unique_ptr<Host> host;
    std::vector<int16_t> input, output;
};

TEST(Concurrency, RecordsOnManyThreadsMatchSerialRendering) {
    constexpr unsigned count = 8;
    std::vector<Job> serial, parallel;
    for (unsigned i = 0; i < count; ++i) {
        serial.emplace_back(100 + i);
        parallel.emplace_back(100 + i);
    }
    for (auto &job : serial) job.run();

    std::vector<std::thread> threads;
    for (auto &job : parallel) threads.emplace_back([&job] { job.run(); });
    for (auto &thread : threads) thread.join();

    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(parallel[i].output, serial[i].output) << "record " << i;
        EXPECT_EQ(parallel[i].host->left.contents(), serial[i].host->left.contents()) << "record " << i;
        EXPECT_EQ(parallel[i].host->right.contents(), serial[i].host->right.contents()) << "record " << i;
        EXPECT_TRUE(parallel[i].host->intact());
    }
}

} // namespace
