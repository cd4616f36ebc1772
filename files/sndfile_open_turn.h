// SPDX-License-Identifier: MIT
// libsndfile keeps the reason an open failed in one global, which an open on
// another thread overwrites: inputs and outputs are opened one at a time
// under this lock (a batch's workers open files at once), so that each open
// reads its own reason.
#pragma once

#include <mutex>

namespace quenvale {

inline std::mutex sndfile_open_turn;

} // namespace quenvale
