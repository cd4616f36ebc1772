// SPDX-License-Identifier: MIT
// The library's private bit-mask helpers, checked directly against plain
// per-lane definitions: packing, unpacking and chain resolution.
#include "bit_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

// Flags of 0 or 1 pack into a mask with lane k at bit k, and a mask unpacks to bytes of 0 or -1.
// Every byte value is tried, while the 64-lane and chain tests draw their masks from fixed seeds,
// so a failure repeats on the next run. The plain loop in one_by_one defines the result that
// compose_chains followed by continue_chains must reach.
TEST(BitLanes, PackAndUnpackEveryByte) {
    for (int bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, 8> flags{};
        for (int k = 0; k < 8; ++k) flags[k] = static_cast<uint8_t>((bits >> k) & 1);
        EXPECT_EQ(bit_lanes::pack8(flags.data()), static_cast<uint64_t>(bits));
        std::array<int8_t, 8> masks{};
        bit_lanes::unpack8(static_cast<uint64_t>(bits), masks.data());
        for (int k = 0; k < 8; ++k) EXPECT_EQ(masks[k], flags[k] ? -1 : 0) << bits << " lane " << k;
    }
}

TEST(BitLanes, WholeMasksKeepLaneOrder) {
    std::mt19937_64 rng(3);
    for (int round = 0; round < 100; ++round) {
        const uint64_t bits = rng();
        std::array<int8_t, bit_lanes::lanes> masks{};
        bit_lanes::unpack64(bits, masks.data());
        std::array<uint8_t, bit_lanes::lanes> flags{};
        for (int j = 0; j < bit_lanes::lanes; ++j) {
            ASSERT_EQ(masks[j], ((bits >> j) & 1) ? -1 : 0) << "lane " << j;
            // -1 has its lowest bit set, so the mask byte turns back into the flag 1 that pack64
            // is given.
            flags[j] = static_cast<uint8_t>(masks[j] & 1);
        }
        EXPECT_EQ(bit_lanes::pack64(flags.data()), bits);
    }
}

// Lane by lane, as the chains run: each lane reads the bit of the lane
// `distance` below it, in this window or the previous one.
uint64_t one_by_one(uint64_t if_clear, uint64_t if_set, uint64_t previous, int distance) {
    uint64_t bits = 0;
    for (int j = 0; j < bit_lanes::lanes; ++j) {
        // With distance 3, lane 5 reads bit 2 of this window, while lane 1 reads bit lanes - 2 of
        // the previous one. A distance equal to lanes takes every bit from the previous window.
        const uint64_t earlier_bits =
            j >= distance ? bits >> (j - distance) : previous >> (bit_lanes::lanes + j - distance);
        const bool earlier = earlier_bits & 1;
        const uint64_t source = earlier ? if_set : if_clear;
        bits |= source & (uint64_t{1} << j);
    }
    return bits;
}

TEST(BitLanes, ChainsResolveAsOneLaneAfterAnother) {
    std::mt19937_64 rng(4);
    for (int distance = 1; distance <= bit_lanes::lanes; ++distance) {
        for (int round = 0; round < 200; ++round) {
            const uint64_t if_clear = rng(), if_set = rng(), previous = rng();
            uint64_t clear = if_clear, set = if_set;
            // The chains are composed before the previous window is known; only the next call
            // takes it in.
            bit_lanes::compose_chains(clear, set, distance);
            ASSERT_EQ(bit_lanes::continue_chains(clear, set, previous, distance),
                      one_by_one(if_clear, if_set, previous, distance))
                << "distance " << distance;
        }
    }
}

} // namespace
