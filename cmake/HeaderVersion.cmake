# SPDX-License-Identifier: MIT
# The version is set once, in project(). The public header must stay usable
# with a bare -Iinclude, so it carries the numbers as plain macros; the build
# refuses to configure when they do not say what project() says. Each macro
# must be defined exactly once, as a plain number, so that what this reads is
# what a compiler sees. tests/check_header_version.sh runs it on broken headers.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/quenvale.h version_lines REGEX "define[ \t]+QUENVALE_VERSION_")
foreach(part MAJOR MINOR PATCH)
  set(definitions "")
  foreach(line IN LISTS version_lines)
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+QUENVALE_VERSION_${part}([^A-Za-z0-9_]|$)")
      list(APPEND definitions "${line}")
    endif()
  endforeach()
  list(LENGTH definitions count)
  if(NOT count EQUAL 1 OR NOT definitions MATCHES "^#define QUENVALE_VERSION_${part} ([0-9]+)$"
     OR NOT CMAKE_MATCH_1 EQUAL PROJECT_VERSION_${part})
    message(FATAL_ERROR "include/quenvale.h: QUENVALE_VERSION_${part} must be defined once, as "
                        "'#define QUENVALE_VERSION_${part} ${PROJECT_VERSION_${part}}', as in project(); "
                        "update the header's version macros")
  endif()
endforeach()
