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
// Load-time work, as a consequence: libgcc's CPU probe and these resolvers,
// as the top of quenvale.h states for hosts.
//
// QUENVALE_NO_CPU_DISPATCH builds the baseline only, with nothing run at
// load; the build's baseline variant sets it (CMake option
// QUENVALE_CPU_DISPATCH=OFF gives it to the shipped library), and so does
// the ThreadSanitizer variant, since the loader would call the resolvers
// before the sanitizer's runtime is up.
//
// WebAssembly (the module for the browser and Node) has one instruction set,
// 128-bit SIMD, and no dispatch. Its rules:
// - Its vector unit multiplies 16-bit lanes keeping the low half of each
//   product only; there is no multiply high (SSE2's pmulhw). So there the
//   feedback share is formed from the operands' bytes
//   (feedback_share_from_bytes: three multiplies low, all in 16-bit lanes),
//   elsewhere from the low and high halves of one product
//   (feedback_share_from_halves). Consequence: clang no longer widens every
//   sample to two vectors of 32-bit lanes and narrows it back. Both forms give
//   the same bits for every pair of 16-bit values; the white-box tests hold
//   both to the full-width product in every native build, the web tests the
//   module to the native library.
// - It counts as eight vector registers (target_vector_registers in
//   path_choice.h), whatever machine the engine runs on. Consequence: no rows
//   and no plain step. In Node 20 on x86-64 rows took three to four and a
//   half times as long as runs at delay 9 to 31, while the plain step saved
//   a tenth at delay 32 and 90.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) &&                             \
    !defined(QUENVALE_NO_CPU_DISPATCH)
#define QUENVALE_VECTOR_PATH [[gnu::flatten, gnu::target_clones("avx2", "default")]]
#else
#define QUENVALE_VECTOR_PATH
#endif

namespace quenvale::core {
namespace {

// Whether the vector unit has a 16-bit multiply high (the first rule above).
#if defined(__wasm__)
constexpr bool target_multiplies_high_half = false;
#else
constexpr bool target_multiplies_high_half = true;
#endif

} // namespace
} // namespace quenvale::core
