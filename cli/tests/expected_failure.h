// SPDX-License-Identifier: MIT
// The two shapes of a failure that the command's and the file library's
// suites both check as tables: a refusal, which names what is wrong in one
// line and leaves the folder exactly as it was; and a message, the whole of
// stderr for a command line run by sh.
#pragma once

#include "audio_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Makes any extra files in the folder; returns the command's arguments.
using arranger = std::function<std::vector<std::string>(const scratch_folder &)>;

struct refusal_case {
    const char *name;
    int exit_code;
    std::vector<std::string> mentions; // what the error line must say
    arranger arrange;
};

// Named in test listings by the case name alone, not a byte dump.
inline void PrintTo(const refusal_case &c, std::ostream *out) { *out << c.name; }

// in.wav, and an existing out.wav that a refused run must leave as it was.
void arrange_in_and_out(const scratch_folder &folder);

// The usual "[options] in.wav out.wav".
arranger with_options(const std::vector<std::string> &options);

// A hostile input, made by `make`, into out.wav.
arranger with_input(const std::function<std::string(const scratch_folder &)> &make);

// Runs `c` in a fresh folder that arrange_in_and_out has filled.
void expect_refusal(const refusal_case &c);

struct message_case {
    const char *name;
    const char *script; // run by sh in the folder
    int status;
    const char *says; // the whole of stderr
};

inline void PrintTo(const message_case &c, std::ostream *out) { *out << c.name; }

// Runs `c` in `folder`; no file whose name starts with "o" may be made.
void expect_message(const message_case &c, const scratch_folder &folder);
