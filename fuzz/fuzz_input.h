// SPDX-License-Identifier: MIT
// The fuzzer's input read front to back as little-endian fields. Past its end
// every field reads as zero, so any byte string is a valid input.
#pragma once

#include <cstddef>
#include <cstdint>

class fuzz_input {
public:
    fuzz_input(const uint8_t *data, std::size_t size) : at_(data), end_(data + size) {}

    bool empty() const { return at_ == end_; }

    uint8_t u8() { return at_ == end_ ? 0 : *at_++; }
    uint16_t u16() {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | uint32_t{u16()} << 16;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // Fills `out[0..count)`: a length byte L, then L samples repeated over
    // the whole range; L = 0 instead takes a 32-bit seed for pseudo-random
    // samples, so that large buffers get varied contents from a few bytes.
    void samples(int16_t *out, std::size_t count) {
        const uint8_t pattern_length = u8();
        if (pattern_length == 0) {
            uint64_t state = u32();
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(next_random(state) >> 48);
            return;
        }
        int16_t pattern[255];
        for (uint8_t i = 0; i < pattern_length; ++i) pattern[i] = i16();
        for (std::size_t i = 0; i < count; ++i) out[i] = pattern[i % pattern_length];
    }

private:
    // splitmix64: fast, and every seed gives a full-range sequence.
    static uint64_t next_random(uint64_t &state) {
        uint64_t z = state += 0x9E3779B97F4A7C15u;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    const uint8_t *at_;
    const uint8_t *end_;
};
