// SPDX-License-Identifier: MIT
// Poisons the guard zones of host buffers for AddressSanitizer while the
// library runs, so that even a read outside a buffer stops the fuzzer at the
// faulting instruction. The zones are unpoisoned again (and can be checked for
// stray writes) when the sealed_guards object goes out of scope.
#pragma once

#include "guarded.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>

class sealed_guards {
public:
    template <typename... Buffers>
    explicit sealed_guards(Buffers &...buffers) : zones_{} {
        static_assert(2 * sizeof...(Buffers) <= max_zones, "two zones per buffer");
        (add(buffers), ...);
        for (std::size_t i = 0; i < count_; ++i) ASAN_POISON_MEMORY_REGION(zones_[i].at, zones_[i].bytes);
    }
    ~sealed_guards() {
        for (std::size_t i = 0; i < count_; ++i) ASAN_UNPOISON_MEMORY_REGION(zones_[i].at, zones_[i].bytes);
    }
    sealed_guards(const sealed_guards &) = delete;
    sealed_guards &operator=(const sealed_guards &) = delete;

private:
    struct zone {
        const void *at;
        std::size_t bytes;
    };

    template <typename T>
    void add(guarded_buffer<T> &buffer) {
        constexpr std::size_t bytes = guarded_buffer<T>::guard * sizeof(T);
        const auto *first = reinterpret_cast<const unsigned char *>(buffer.data());
        zones_[count_++] = {first - bytes, bytes};
        zones_[count_++] = {first + buffer.size() * sizeof(T), bytes};
    }

    static constexpr std::size_t max_zones = 16;
    zone zones_[max_zones];
    std::size_t count_ = 0;
};
