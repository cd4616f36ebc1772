// SPDX-License-Identifier: MIT
// The library under test, loaded through the platform's dynamic loader as a host does.
#pragma once

#include "effect_library.h"

// Loaded once per process from the path the build gives.
const quenvale::effect_library &library_under_test();
