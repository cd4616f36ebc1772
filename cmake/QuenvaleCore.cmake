# SPDX-License-Identifier: MIT
# The core, defined once: the library's one source unit and the flags that
# every build of it carries. A build that must differ names variants, each a
# set of differences declared with quenvale_core_variant(); a new build of the
# core is a new variant, not a new recipe.
#
#   quenvale_core_variant(NAME [DEFINITIONS ...] [OPTIONS ...] [LINK_OPTIONS ...]
#                         [SOURCES ...] [PROPERTIES <property> <value> ...])
#   quenvale_add_core(TARGET SHARED|OBJECT [VARIANTS NAME ...])
#   quenvale_embed_core(TARGET)   links the core's objects into TARGET privately
#   quenvale_core_variant_field(NAME FIELD OUTPUT)   one field of a variant
#
# Every ELF binary that holds the core is recorded, so that the call check
# (quenvale_add_core_call_checks) covers each of them.

set(QUENVALE_CORE_SOURCE ${PROJECT_SOURCE_DIR}/src/plugin.cpp)
# The render's parts, one header each beside it (src/README.md has their jobs):
# the white-box tests compile each alone and check the table and the includes.
set(QUENVALE_RENDER_HEADERS cpu_dispatch delay_lines frame_arithmetic frames_wasm128 parameter_ranges path_choice path_chunks_avx512
    path_frame_by_frame path_rows path_runs path_spans)

# The flags that keep the render free of library calls, for the core and for
# anything else that compiles the render's headers (the white-box tests).
add_library(quenvale_core_flags INTERFACE)
target_include_directories(quenvale_core_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)
# The render calls nothing: keep the compiler from turning its copy and fill
# loops into calls to memcpy and memset. (WebAssembly's bulk memory makes
# them single instructions instead.)
target_compile_options(quenvale_core_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
  $<$<AND:$<CXX_COMPILER_ID:Clang>,$<NOT:$<BOOL:${QUENVALE_WASM}>>>:-fno-builtin-memcpy -fno-builtin-memmove -fno-builtin-memset>)

function(quenvale_core_variant name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEFINITIONS;OPTIONS;LINK_OPTIONS;SOURCES;PROPERTIES")
  foreach(field DEFINITIONS OPTIONS LINK_OPTIONS SOURCES PROPERTIES)
    set_property(GLOBAL PROPERTY quenvale_core_variant_${name}_${field} "${arg_${field}}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY quenvale_core_variants ${name})
endfunction()

function(quenvale_core_variant_field name field output)
  get_property(value GLOBAL PROPERTY quenvale_core_variant_${name}_${field})
  set(${output} "${value}" PARENT_SCOPE)
endfunction()

function(quenvale_add_core target kind)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "VARIANTS")
  add_library(${target} ${kind} ${QUENVALE_CORE_SOURCE})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:quenvale_core_flags>)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -fno-exceptions -fno-rtti)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  # A sanitizer tree's differences apply to every build of the core in it.
  set(variants ${arg_VARIANTS})
  if(QUENVALE_SANITIZE)
    list(APPEND variants sanitizer)
  endif()
  get_property(known GLOBAL PROPERTY quenvale_core_variants)
  foreach(variant IN LISTS variants)
    if(NOT variant IN_LIST known)
      message(FATAL_ERROR "quenvale_add_core(${target}): no core variant named '${variant}' (known: ${known})")
    endif()
    foreach(field DEFINITIONS OPTIONS LINK_OPTIONS SOURCES PROPERTIES)
      quenvale_core_variant_field(${variant} ${field} ${field})
    endforeach()
    target_compile_definitions(${target} PRIVATE ${DEFINITIONS})
    target_compile_options(${target} PRIVATE ${OPTIONS})
    target_link_options(${target} PRIVATE ${LINK_OPTIONS})
    target_sources(${target} PRIVATE ${SOURCES})
    # Pairs read one by one, so that an empty value (PREFIX "") survives.
    list(LENGTH PROPERTIES length)
    if(length GREATER 0)
      math(EXPR last "${length} - 1")
      foreach(at RANGE 0 ${last} 2)
        math(EXPR value_at "${at} + 1")
        list(GET PROPERTIES ${at} property)
        list(GET PROPERTIES ${value_at} value)
        set_property(TARGET ${target} PROPERTY ${property} "${value}")
      endforeach()
    endif()
  endforeach()
  if(kind STREQUAL "SHARED")
    set_property(GLOBAL APPEND PROPERTY quenvale_core_binaries ${target})
  endif()
endfunction()

# The core compiled once for every binary that links it in privately: no
# exports, so a host that also loads libquenvale.so sees no clash.
function(quenvale_embed_core target)
  if(NOT TARGET quenvale_core_objects)
    message(FATAL_ERROR "quenvale_embed_core(${target}): the core's objects are not defined in this tree")
  endif()
  target_link_libraries(${target} PRIVATE quenvale_core_objects)
  # The per-target facts (cpu_dispatch.h), which its own vector code follows.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY quenvale_core_binaries ${target})
endfunction()

# ---- The variants --------------------------------------------------------------

# The shared library that hosts load: the four entry points exported.
quenvale_core_variant(exported DEFINITIONS QUENVALE_EXPORTS)

# The baseline instruction set only: no CPU dispatch, nothing run at load.
quenvale_core_variant(baseline DEFINITIONS QUENVALE_NO_CPU_DISPATCH)

# Sanitizer trees (QUENVALE_SANITIZE, whose flags reach every target): under
# ThreadSanitizer the loader would run the dispatch resolvers before the
# sanitizer's runtime is up, so there the core is the baseline.
if("thread" IN_LIST QUENVALE_SANITIZE)
  quenvale_core_variant(sanitizer DEFINITIONS QUENVALE_NO_CPU_DISPATCH)
else()
  quenvale_core_variant(sanitizer)
endif()

# The clang fuzzer's copy: coverage for libFuzzer to steer by.
quenvale_core_variant(fuzzer OPTIONS -fsanitize=fuzzer-no-link)

# One target alone, without dispatch, for the suites, the fuzzer and the
# benchmark to run that target directly: AVX2 and AVX-512 (F, BW, VL). (The
# baseline variant is the SSE2 target alone; with quenvale_avx512_emulation
# linked in, the test trees' AVX-512 target with its intrinsics emulated.)
set(QUENVALE_AVX512_OPTIONS -mavx512f -mavx512bw -mavx512vl)
quenvale_core_variant(avx2 DEFINITIONS QUENVALE_NO_CPU_DISPATCH OPTIONS -mavx2)
quenvale_core_variant(avx512 DEFINITIONS QUENVALE_NO_CPU_DISPATCH OPTIONS ${QUENVALE_AVX512_OPTIONS})

# The Windows DLLs: module name and ordinals from the .def file, the version
# resource from project(), the GCC runtime linked in so that only system DLLs
# are imported, SSE2, the same bytes from every build of the same source, and
# the DLL beside the programs (Windows looks for a program's DLLs there).
# 32-bit hosts built with MSVC call with a 4-byte aligned stack: realign
# wherever vector code needs more (MinGW's default with SSE, pinned here).
# x86-64 has SSE2 and a 16-byte aligned stack in its one calling convention.
if(WIN32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quenvale.rc.in ${PROJECT_BINARY_DIR}/quenvale.rc @ONLY)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QUENVALE_WINDOWS_OPTIONS -msse2 -mstackrealign)
endif()
quenvale_core_variant(windows
  SOURCES ${PROJECT_SOURCE_DIR}/src/quenvale.def ${PROJECT_BINARY_DIR}/quenvale.rc
  OPTIONS ${QUENVALE_WINDOWS_OPTIONS}
  LINK_OPTIONS -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp -Wl,--image-base,0x6B400000
  PROPERTIES PREFIX "" OUTPUT_NAME Quenvale RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The WebAssembly module (the wasm preset).
include(${CMAKE_CURRENT_LIST_DIR}/QuenvaleWasm.cmake)

# ---- The call check --------------------------------------------------------------

# For every ELF binary recorded above: no function of the render calls out
# of the binary. Sanitizer trees call their runtime by design.
function(quenvale_add_core_call_checks)
  if(WIN32 OR QUENVALE_SANITIZE)
    return()
  endif()
  get_property(binaries GLOBAL PROPERTY quenvale_core_binaries)
  foreach(binary IN LISTS binaries)
    add_test(NAME calls.${binary}
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/check_render_calls.py $<TARGET_FILE:${binary}>)
  endforeach()
endfunction()
