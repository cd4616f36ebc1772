# SPDX-License-Identifier: MIT
# The version is set once, in project(). The public header must stay usable
# with a bare -Iinclude, so it carries the numbers as plain macros; the build
# refuses to configure when they do not say what project() says.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/quenvale.h version_lines REGEX "^#define QUENVALE_VERSION_")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "QUENVALE_VERSION_${part} ([0-9]+)" found "${version_lines}")
  if(NOT found OR NOT CMAKE_MATCH_1 EQUAL PROJECT_VERSION_${part})
    message(FATAL_ERROR "include/quenvale.h: QUENVALE_VERSION_${part} must be ${PROJECT_VERSION_${part}}, "
                        "as in project(); update the header's version macros")
  endif()
endforeach()
