// SPDX-License-Identifier: MIT
// The header's version macros agree with the build's project version.
#include "quenvale.h"

#include <gtest/gtest.h>

TEST(Version, HeaderMatchesProject) {
    EXPECT_EQ(QUENVALE_VERSION_MAJOR, PROJECT_VERSION_MAJOR);
    EXPECT_EQ(QUENVALE_VERSION_MINOR, PROJECT_VERSION_MINOR);
    EXPECT_EQ(QUENVALE_VERSION_PATCH, PROJECT_VERSION_PATCH);
}
