// SPDX-License-Identifier: MIT
// Lane flags to bit masks and back, and the log-step resolution of one-bit
// chains, for the render's short-delay windows. Lane j of a window is bit j of
// a 64-bit mask.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace bit_lanes {

constexpr int32_t lanes = 64;

// Eight bytes as one word, byte k in bits 8k to 8k + 7; a single load on
// little-endian machines.
inline uint64_t little_endian_word(const uint8_t *bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::array<uint8_t, 8> copy{};
        for (std::size_t k = 0; k < copy.size(); ++k) copy[k] = bytes[k];
        return std::bit_cast<uint64_t>(copy);
    } else {
        uint64_t word = 0;
        for (int k = 0; k < 8; ++k) word |= uint64_t{bytes[k]} << (8 * k);
        return word;
    }
}

// The other way round: byte k of `bytes` from bits 8k to 8k + 7.
inline void store_little_endian_word(uint64_t word, int8_t *bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto copy = std::bit_cast<std::array<int8_t, 8>>(word);
        for (std::size_t k = 0; k < copy.size(); ++k) bytes[k] = copy[k];
    } else {
        for (int k = 0; k < 8; ++k) bytes[k] = static_cast<int8_t>(static_cast<uint8_t>(word >> (8 * k)));
    }
}

// Eight 0/1 bytes to eight bits, byte k to bit k: the multiplier moves byte k's
// bit to bit 56 + k, and no other partial product lands on bits 56 to 63.
inline uint64_t pack8(const uint8_t *flags) {
    return (little_endian_word(flags) * 0x0102040810204080u) >> 56;
}

// 64 lanes of 0/1 bytes to a mask.
inline uint64_t pack64(const uint8_t *flags) {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= pack8(flags + 8 * k) << (8 * k);
    return bits;
}

// Eight bits to eight bytes, byte k all ones where bit k is set: every byte
// gets all eight bits and keeps only its own; adding 0x7F carries that bit
// into the byte's top bit without leaving the byte, and x 255 fills the byte.
inline void unpack8(uint64_t bits, int8_t *masks) {
    const uint64_t own = ((bits & 0xFF) * 0x0101010101010101u) & 0x8040201008040201u;
    const uint64_t ones = ((own + 0x7F7F7F7F7F7F7F7Fu) >> 7) & 0x0101010101010101u;
    store_little_endian_word((ones << 8) - ones, masks);
}

// A mask to 64 lanes of 0x00/0xFF bytes.
inline void unpack64(uint64_t bits, int8_t *masks) {
    for (int k = 0; k < 8; ++k) unpack8(bits >> (8 * k), masks + 8 * k);
}

// Chains of one-bit steps: each lane's bit is a function of the bit
// `distance` lanes before it, given as two masks: bit j of if_clear (if_set)
// is lane j's bit when that earlier lane's bit is clear (set). Lanes below
// `distance` continue chains from the previous window.

// Composes each lane's function with those before it on its chain, so that
// afterwards it maps the bit that enters the chain from the previous window
// straight to the lane's bit. Each step composes with the function `span`
// lanes below, for span = distance, 2 distance, 4 distance, ...; lanes with
// nothing `span` below them compose with the identity.
constexpr void compose_chains(uint64_t &if_clear, uint64_t &if_set, int32_t distance) {
    for (int32_t span = distance; span < lanes; span *= 2) {
        const uint64_t earlier_clear = if_clear << span;
        const uint64_t earlier_set = (if_set << span) | ((uint64_t{1} << span) - 1);
        const uint64_t clear = (earlier_clear & if_set) | (~earlier_clear & if_clear);
        if_set = (earlier_set & if_set) | (~earlier_set & if_clear);
        if_clear = clear;
    }
}

// The lanes' bits, from composed functions and the previous window's bits:
// lane j's chain enters from lane lanes - distance + j % distance there.
constexpr uint64_t continue_chains(uint64_t if_clear, uint64_t if_set, uint64_t previous, int32_t distance) {
    uint64_t entering = previous >> (lanes - distance);
    for (int32_t span = distance; span < lanes; span *= 2) entering |= entering << span;
    return (entering & if_set) | (~entering & if_clear);
}

} // namespace bit_lanes
