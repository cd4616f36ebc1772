# SPDX-License-Identifier: MIT
# QUENVALE_SANITIZE: a list of sanitizers (e.g. "address;undefined" or "thread")
# compiled and linked into every target of the tree, the library included, so
# that the library a test loads with dlopen is checked by the same runtime the
# test executable carries. Any report is fatal: nothing is recovered from.
# QUENVALE_SANITIZE_FLAGS holds the flags for builds that tests start themselves.
set(QUENVALE_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined or thread")
set(QUENVALE_SANITIZE_FLAGS "")

if(QUENVALE_SANITIZE)
  list(JOIN QUENVALE_SANITIZE "," quenvale_sanitizers)
  set(QUENVALE_SANITIZE_FLAGS "-fsanitize=${quenvale_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer")
  foreach(flags_variable CMAKE_C_FLAGS CMAKE_CXX_FLAGS
          CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
    string(APPEND ${flags_variable} " ${QUENVALE_SANITIZE_FLAGS}")
  endforeach()
  message(STATUS "Quenvale: sanitizers ${quenvale_sanitizers} on every target")
endif()
