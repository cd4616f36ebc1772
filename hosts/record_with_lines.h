// SPDX-License-Identifier: MIT
// A record wired to its own parameters and both delay lines, all owned here:
// the one way Quenvale's hosts build what the library works in. It allocates
// once, when constructed (a plug-in's instantiate, a host's set-up), never in
// a render; moving it keeps the record's addresses, copying it is not allowed.
#pragma once

#include "parameter_table.h"
#include "parameter_values.h"
#include "quenvale.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quenvale {

using delay_line = std::array<int16_t, PLUGIN_LINE_LENGTH>;

class record_with_lines {
public:
    // Lines zero, as plugin_cleanup leaves them; mute and force off.
    explicit record_with_lines(const parameter_values &values = default_parameters())
        : wired_(std::make_unique<wired>()) {
        wired_->parameters = values;
        wired_->record.params = wired_->parameters.data();
        wired_->record.left_line = wired_->left_line.data();
        wired_->record.right_line = wired_->right_line.data();
    }

    plugin_record *record() { return &wired_->record; }
    parameter_values &parameters() { return wired_->parameters; }
    const parameter_values &parameters() const { return wired_->parameters; }
    delay_line &left_line() { return wired_->left_line; }
    const delay_line &left_line() const { return wired_->left_line; }
    delay_line &right_line() { return wired_->right_line; }
    const delay_line &right_line() const { return wired_->right_line; }

private:
    // Each line on a cache line of its own, as a host's own allocation gives.
    struct wired {
        plugin_record record;
        parameter_values parameters;
        alignas(64) delay_line left_line;
        alignas(64) delay_line right_line;
    };
    std::unique_ptr<wired> wired_;
};

} // namespace quenvale
