# SPDX-License-Identifier: MIT
# The 32-bit Windows DLL: module name and ordinals from the .def file, the GCC
# runtime linked in so that only system DLLs are imported, SSE2, and the same
# bytes from every build of the same source.
target_sources(quenvale PRIVATE src/quenvale.def)
set_target_properties(quenvale PROPERTIES PREFIX "" OUTPUT_NAME Quenvale)
# Hosts built with MSVC call with a 4-byte aligned stack: realign wherever
# vector code needs more (MinGW's default with SSE, pinned here).
target_compile_options(quenvale PRIVATE -msse2 -mstackrealign)
target_link_options(quenvale PRIVATE
  -static-libgcc -static-libstdc++ -s
  -Wl,--no-insert-timestamp
  -Wl,--image-base,0x6B400000)

# Windows looks for a program's DLLs beside it: the DLL and every program of
# this build go to one folder.
set_target_properties(quenvale PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
