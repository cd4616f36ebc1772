# SPDX-License-Identifier: MIT
# 64-bit Windows (the win64 presets).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUENVALE_MINGW_TRIPLE x86_64-w64-mingw32)
set(QUENVALE_WINDOWS_ARCH win64)
set(QUENVALE_DLLTOOL_MACHINE i386:x86-64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
