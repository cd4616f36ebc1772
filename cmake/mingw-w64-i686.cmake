# SPDX-License-Identifier: MIT
# 32-bit Windows (the win32 presets).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUENVALE_MINGW_TRIPLE i686-w64-mingw32)
set(QUENVALE_WINDOWS_ARCH win32)
set(QUENVALE_DLLTOOL_MACHINE i386)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
