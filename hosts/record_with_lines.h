// SPDX-License-Identifier: MIT
// A record wired to its own parameters and both delay lines, all owned here:
// the one way Quenvale's hosts build what the library works in. It allocates
// only when constructed (a plug-in's instantiate, a host's set-up), never in
// a render. Neither copyable nor movable, since the record points into it.
#pragma once

#include "parameter_table.h"
#include "parameter_values.h"
#include "quenvale.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quenvale {

class record_with_lines {
public:
    // Lines zero, as plugin_cleanup leaves them; mute and force off.
    explicit record_with_lines(const parameter_values &values = default_parameters())
        : record_with_lines(values, std::vector<int16_t>(PLUGIN_LINE_LENGTH),
                            std::vector<int16_t>(PLUGIN_LINE_LENGTH)) {}
    // Over lines the host has filled already; each is made PLUGIN_LINE_LENGTH
    // elements long.
    record_with_lines(const parameter_values &values, std::vector<int16_t> left, std::vector<int16_t> right)
        : parameters_(values), left_line_(std::move(left)), right_line_(std::move(right)) {
        left_line_.resize(PLUGIN_LINE_LENGTH);
        right_line_.resize(PLUGIN_LINE_LENGTH);
        record_.params = parameters_.data();
        record_.left_line = left_line_.data();
        record_.right_line = right_line_.data();
    }
    record_with_lines(const record_with_lines &) = delete;
    record_with_lines &operator=(const record_with_lines &) = delete;

    plugin_record *record() { return &record_; }
    parameter_values &parameters() { return parameters_; }
    const parameter_values &parameters() const { return parameters_; }
    // Each PLUGIN_LINE_LENGTH elements: the stored read position, then the ring.
    std::vector<int16_t> &left_line() { return left_line_; }
    const std::vector<int16_t> &left_line() const { return left_line_; }
    std::vector<int16_t> &right_line() { return right_line_; }
    const std::vector<int16_t> &right_line() const { return right_line_; }

private:
    parameter_values parameters_;
    // Each line an allocation of its own, as a host's own buffers are.
    std::vector<int16_t> left_line_;
    std::vector<int16_t> right_line_;
    plugin_record record_{};
};

} // namespace quenvale
