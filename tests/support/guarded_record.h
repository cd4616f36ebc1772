// SPDX-License-Identifier: MIT
// The tests' twin of hosts/record_with_lines.h: a record wired to its
// parameters and both delay lines, each in a buffer with guard zones
// (guarded.h), and the record's host bytes set to a pattern, so that a stray
// write into any of them, or a change to the record itself, is caught.
// Neither copyable nor movable, since the record points into it.
#pragma once

#include "guarded.h"
#include "parameter_table.h"
#include "parameter_values.h"
#include "quenvale.h"

#include <cstdint>
#include <cstring>
#include <vector>

class guarded_record {
public:
    explicit guarded_record(const quenvale::parameter_values &values = quenvale::default_parameters(),
                            unsigned char host_fill = 0x3C) {
        plugin_record &r = record[0];
        std::memset(r.host, host_fill, sizeof r.host);
        r.mute = 0;
        r.force = 0;
        r.params = params.data();
        r.left_line = left.data();
        r.right_line = right.data();
        expected_ = r;
        params.assign(std::vector<int16_t>(values.begin(), values.end()));
    }
    guarded_record(const guarded_record &) = delete;
    guarded_record &operator=(const guarded_record &) = delete;

    plugin_record *get() { return &record[0]; }

    void set_flags(uint8_t mute, uint8_t force) {
        record[0].mute = mute;
        record[0].force = force;
        expected_ = record[0];
    }

    // True while the record holds what it was wired with and set to.
    bool record_unchanged() const { return std::memcmp(&record[0], &expected_, sizeof expected_) == 0; }
    // True when no guard zone was touched and the record is unchanged.
    bool intact() const {
        return params.intact() && left.intact() && right.intact() && record.intact() && record_unchanged();
    }

    guarded_buffer<int16_t> params{PLUGIN_PARAM_COUNT};
    guarded_buffer<int16_t> left{PLUGIN_LINE_LENGTH};
    guarded_buffer<int16_t> right{PLUGIN_LINE_LENGTH};
    guarded_buffer<plugin_record> record{1};

private:
    plugin_record expected_{};
};
