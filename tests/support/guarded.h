// SPDX-License-Identifier: MIT
// Host buffers with guard zones on both sides, so that a stray write is caught.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Keeps the elements in the middle of one byte vector, between two zones filled with a known byte.
// Indexing checks no bounds, so a write just outside the elements lands in a zone, where intact()
// finds it afterwards by comparing every zone byte with the pattern. A stray write that happens to
// store the pattern byte itself goes unnoticed.
template <typename T>
class guarded_buffer {
public:
    // Counted in elements, not bytes, so the zones grow with sizeof(T).
    static constexpr std::size_t guard = 64;

    explicit guarded_buffer(std::size_t size, T fill = T{}) : size_(size), storage_((size + 2 * guard) * sizeof(T)) {
        // The pattern covers the whole storage first; filling the elements before it would wipe
        // them out.
        std::fill(storage_.begin(), storage_.end(), pattern);
        std::fill_n(data(), size_, fill);
    }

    T *data() { return reinterpret_cast<T *>(storage_.data() + guard * sizeof(T)); }
    const T *data() const { return reinterpret_cast<const T *>(storage_.data() + guard * sizeof(T)); }
    std::size_t size() const { return size_; }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }
    std::vector<T> contents() const { return std::vector<T>(data(), data() + size_); }
    // Copies the shorter of the two lengths: extra values are dropped, and missing ones leave the
    // old elements in place.
    void assign(const std::vector<T> &values) { std::copy_n(values.begin(), std::min(values.size(), size_), data()); }

    // True while neither guard zone has been written.
    bool intact() const {
        const std::size_t bytes = guard * sizeof(T);
        const auto untouched = [](const unsigned char *from, std::size_t n) {
            return std::all_of(from, from + n, [](unsigned char c) { return c == pattern; });
        };
        // For ten int16_t, the zones are bytes 0..127 and 148..275.
        return untouched(storage_.data(), bytes) && untouched(storage_.data() + bytes + size_ * sizeof(T), bytes);
    }

private:
    static constexpr unsigned char pattern = 0xA5;
    std::size_t size_;
    std::vector<unsigned char> storage_;
};
