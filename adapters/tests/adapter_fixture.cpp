// SPDX-License-Identifier: MIT
#include "adapter_fixture.h"

#include "guarded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Feeds test signals through an adapter on guarded buffers and returns what it wrote. One path
// cuts a single long buffer into consecutive calls, with run_once as the case of one call; the
// other copies each call through a small rotating set of buffers, as a host does. Both report
// changed input, writes past the buffers and call sizes that do not add up as non-fatal test
// failures, so the output is still returned. Neither resets the adapter, so callers set the
// controls, and reactivate where a run must start from empty delay lines.
void set_controls(adapter_driver &adapter, const parameter_values &params) {
    for (std::size_t i = 0; i < PLUGIN_PARAM_COUNT; ++i) adapter.set_control(static_cast<int>(i), params[i]);
}

// The sizes must not add up to more than the input, since the total is compared only after the
// last call. A size of zero is allowed and still reaches the adapter.
stereo_floats run_in_calls(adapter_driver &adapter, const stereo_floats &input, const std::vector<uint32_t> &calls) {
    const std::size_t frames = input.left.size();
    guarded_buffer<float> in_left(frames), in_right(frames), out_left(frames), out_right(frames);
    in_left.assign(input.left);
    in_right.assign(input.right);
    std::size_t done = 0;
    for (const uint32_t count : calls) {
        // Each call starts where the one before stopped: sizes 750 and 750 give offsets 0 and 750.
        // For {0, 1500, 0} the last call gets pointers to the very end of the buffers and must not
        // touch them.
        adapter.run({in_left.data() + done, in_right.data() + done, out_left.data() + done, out_right.data() + done},
                    count);
        done += count;
    }
    EXPECT_EQ(done, frames) << "the calls do not cover the input";
    EXPECT_TRUE(in_left.intact() && in_right.intact() && out_left.intact() && out_right.intact())
        << "the adapter wrote outside the host's buffers";
    // Bitwise, so that NaN inputs compare too.
    EXPECT_EQ(std::memcmp(in_left.data(), input.left.data(), frames * sizeof(float)), 0) << "input changed";
    EXPECT_EQ(std::memcmp(in_right.data(), input.right.data(), frames * sizeof(float)), 0) << "input changed";
    return {out_left.contents(), out_right.contents()};
}

stereo_floats run_once(adapter_driver &adapter, const stereo_floats &input) {
    return run_in_calls(adapter, input, {static_cast<uint32_t>(input.left.size())});
}

stereo_floats run_in_periods(adapter_driver &adapter, const stereo_floats &input, const std::vector<uint32_t> &calls,
                             std::size_t periods, buffer_layout layout) {
    // Each buffer is as long as the largest call, so `calls` must not be empty. A shorter call
    // uses only the front of it.
    const std::size_t size = *std::max_element(calls.begin(), calls.end());
    // A frame the adapter fails to write then reads as NaN, or as an older period's output once
    // the set has been used, and not as a plausible zero.
    constexpr float stale = std::numeric_limits<float>::quiet_NaN();
    struct period_buffers {
        guarded_buffer<float> in_left, in_right, out_left, out_right;
    };
    std::vector<period_buffers> buffers;
    for (std::size_t i = 0; i < periods; ++i)
        buffers.push_back({guarded_buffer<float>(size), guarded_buffer<float>(size), guarded_buffer<float>(size, stale),
                           guarded_buffer<float>(size, stale)});
    stereo_floats output;
    std::size_t done = 0;
    for (std::size_t call = 0; call < calls.size(); ++call) {
        // With four periods, calls 0, 4 and 8 share the first set, so `periods` must be at least
        // 1.
        period_buffers &b = buffers[call % periods];
        const std::size_t count = calls[call];
        std::copy_n(input.left.begin() + static_cast<std::ptrdiff_t>(done), count, b.in_left.data());
        std::copy_n(input.right.begin() + static_cast<std::ptrdiff_t>(done), count, b.in_right.data());
        // In place, the output pointers are the input buffers, and the separate output buffers of
        // the set stay unused.
        float *out_left = layout == buffer_layout::in_place ? b.in_left.data() : b.out_left.data();
        float *out_right = layout == buffer_layout::in_place ? b.in_right.data() : b.out_right.data();
        adapter.run({b.in_left.data(), b.in_right.data(), out_left, out_right}, static_cast<uint32_t>(count));
        // The output is taken before the next call, since the same set is written again `periods`
        // calls later.
        output.left.insert(output.left.end(), out_left, out_left + count);
        output.right.insert(output.right.end(), out_right, out_right + count);
        // In place the adapter replaces its input with the output, so only separate buffers can be
        // checked for unchanged input.
        if (layout == buffer_layout::separate) {
            EXPECT_EQ(std::memcmp(b.in_left.data(), input.left.data() + done, count * sizeof(float)), 0)
                << "input changed in call " << call;
            EXPECT_EQ(std::memcmp(b.in_right.data(), input.right.data() + done, count * sizeof(float)), 0)
                << "input changed in call " << call;
        }
        done += count;
    }
    EXPECT_EQ(done, input.left.size()) << "the calls do not cover the input";
    // The guards of every set are looked at once, after the last call.
    for (const period_buffers &b : buffers)
        EXPECT_TRUE(b.in_left.intact() && b.in_right.intact() && b.out_left.intact() && b.out_right.intact())
            << "the adapter wrote outside the host's buffers";
    return output;
}
