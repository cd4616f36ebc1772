# SPDX-License-Identifier: MIT
# Cross-builds for Windows with Debian's mingw-w64 (the -posix variants, whose
# C++ runtime has std::thread). Programs built with it run here under Wine.
# Included by one small file per architecture, which sets
# CMAKE_SYSTEM_PROCESSOR, QUENVALE_MINGW_TRIPLE, QUENVALE_WINDOWS_ARCH (win32
# or win64: the presets' and the zips' name, and Wine's WINEARCH) and
# QUENVALE_DLLTOOL_MACHINE (llvm-dlltool's name of the machine).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUENVALE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENVALE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENVALE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENVALE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh ${QUENVALE_WINDOWS_ARCH} ${CMAKE_BINARY_DIR}/wine)
