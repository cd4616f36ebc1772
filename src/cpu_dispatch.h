// SPDX-License-Identifier: MIT
// Which instruction sets the vector paths are built for, and who picks one.
//
// Rules:
// - On x86-64 ELF systems GCC builds each function marked
//   QUENVALE_VECTOR_PATH twice, for the SSE2 baseline and for AVX2
//   (target_clones), and the dynamic loader picks one for the CPU through an
//   IFUNC resolver when it loads the library.
// - Everything such a function calls is inlined into it (flatten), so that
//   it is built for the same instructions, except what is marked itself and
//   kept out of line: a call to that goes through its own resolver's slot.
// - Marked are process(), the entry to every path, with the runs inlined,
//   and the rows and the windows, which come out slower when inlined there.
//   Nothing unmarked depends on AVX2.
//
// Load-time work, as a consequence: libgcc's CPU probe runs from the
// library's .init_array and each resolver runs once while the loader binds
// the library. They read the CPUID results and nothing else: no allocation,
// no file, no thread, no state that a later call depends on besides the
// chosen addresses. That is the only work done at load.
//
// QUENVALE_NO_CPU_DISPATCH builds the baseline only, with nothing run at
// load; the build's baseline variant sets it (CMake option
// QUENVALE_CPU_DISPATCH=OFF gives it to the shipped library), and so does
// the ThreadSanitizer variant, since the loader would call the resolvers
// before the sanitizer's runtime is up.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    !defined(QUENVALE_NO_CPU_DISPATCH)
#define QUENVALE_VECTOR_PATH [[gnu::flatten, gnu::target_clones("avx2", "default")]]
#else
#define QUENVALE_VECTOR_PATH
#endif
