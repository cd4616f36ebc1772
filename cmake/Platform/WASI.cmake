# SPDX-License-Identifier: MIT
# WebAssembly modules for the browser and Node: the core's shared library is
# the module, linked without a C library or an entry point and named *.wasm.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS TRUE)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_LIBRARY_SUFFIX .wasm)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_SHARED_LIBRARY_CREATE_C_FLAGS "-nostdlib -Wl,--no-entry")
set(CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS "-nostdlib -Wl,--no-entry")
