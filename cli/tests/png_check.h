// SPDX-License-Identifier: MIT
// Whether a file is a whole PNG of the picture's size, decoded with cairo.
#pragma once

#include <string>

void expect_png(const std::string &path);
