// SPDX-License-Identifier: MIT
// quenvale.Effect: one stream through the core. The record, the parameters
// and both lines live here, as the ABI expects of a host; a lock of the
// effect's own keeps calls on it from overlapping, as the ABI requires.
#pragma once

#include "audio_arrays.h"
#include "effect_library.h"
#include "record_with_lines.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <mutex>
#include <string>

namespace quenvale::python {

// A record with its parameters and cleared lines. Renders without the GIL;
// does no locking.
struct effect_state {
    explicit effect_state(const parameter_values &values);

    // Any number of frames, in calls of at most what the ABI's count takes.
    void render(int16_t *samples, std::ptrdiff_t frames);
    void clear_lines();

    record_with_lines lines;
};

class effect {
public:
    effect(const parameter_values &values, layout_choice layout) : state_(values), layout_(layout) {}

    int16_t parameter(int index);
    void set_parameter(int index, pybind11::handle value);

    pybind11::object process(pybind11::handle audio, pybind11::handle out, pybind11::handle layout);
    void reset();
    pybind11::dict state();
    void set_state(pybind11::handle state);
    std::string repr();

    // The layout that decides shapes that fit both: the one given, or the
    // one the stream's last call had.
    pybind11::object layout() const;
    void set_layout(pybind11::handle layout);

private:
    // Held with the GIL released while waiting, so that a render on another
    // thread never waits for a thread that waits for it.
    std::unique_lock<std::mutex> lock();

    std::mutex mutex_;
    effect_state state_;
    // Atomic rather than under the lock: read before the lock is taken.
    std::atomic<layout_choice> layout_;
};

} // namespace quenvale::python
