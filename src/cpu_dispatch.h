// SPDX-License-Identifier: MIT
// Every per-target fact in one place: which instruction sets the render is
// built for, the condition under which the loader picks one, what is cloned
// for which target (the plug-ins' block step included), and what each target
// has that the paths depend on (vector registers, a multiply high).
//
// The targets: SSE2 (the x86-64 baseline, and the 32-bit DLL), AVX2, and
// AVX-512 (F, BW and VL: x86-64-v4); WebAssembly's 128-bit SIMD in the module.
//
// What is built for which target, on x86-64 ELF systems with GCC (the
// dispatch condition, QUENVALE_DISPATCHES below):
//
// | function                                  | SSE2 | AVX2 | AVX-512 | how      |
// |-------------------------------------------|------|------|---------|----------|
// | render_dispatched(), the render's entry   | yes  | -    | yes     | versions |
// | render_cloned(), with the runs inlined    | yes  | yes  | -       | clones   |
// | render_rows(), render_spans()             | yes  | yes  | -       | clones   |
// | render_chunks() (path_chunks_avx512.h)    | -    | -    | yes     | target   |
// | the plug-ins' render_block()              | yes  | yes* | yes     | clones   |
//
// * AVX2 with fused multiply-adds (x86-64-v3), for the float conversions.
//
// Rules:
// - "clones": GCC builds the one definition once per target
//   (target_clones); "versions": a function is defined once per target
//   (QUENVALE_ENTRY_*). Either way the dynamic loader picks one for the CPU
//   through an IFUNC resolver when it loads the library. The entry is
//   versioned because its AVX-512 version takes another path, the chunks,
//   whose intrinsics the other targets' code may not contain; its other
//   version jumps to render_cloned(), so that SSE2 and AVX2 are built
//   exactly as they were before AVX-512 came.
// - Everything such a function calls is inlined into it (flatten), so that
//   it is built for the same instructions, except what is kept out of line:
//   a call to a cloned function goes through its own resolver's slot, a call
//   to render_chunks() is direct (only the AVX-512 version makes it).
// - The rows and the spans are cloned, not inlined into render_cloned(): they
//   come out slower when inlined there. The AVX-512 version does not use them.
// - Intrinsics live only in headers named for their target
//   (path_chunks_avx512.h, in functions marked QUENVALE_AVX512_FUNCTION;
//   frames_wasm128.h, compiled only where the compiler builds for
//   WebAssembly SIMD).
//   The plain C++ paths stay the definition for SSE2, AVX2, the 32-bit DLL and
//   the WebAssembly module.
// - A build for one x86-64 target alone (AVX2 or AVX-512, see below) builds
//   render_cloned() and the paths with flatten too, as that target's clone is.
// - Where nothing is flattened (the baseline build, the 32-bit DLL, the
//   WebAssembly module), one span's passes stay out of line
//   (QUENVALE_OUT_OF_LINE_UNFLATTENED): GCC would inline them, since each
//   span length calls them once, and the loop over spans comes out a
//   tenth slower; flattened, they come out faster inlined.
//
// Load-time work, as a consequence: libgcc's CPU probe and these resolvers,
// as the top of quenvale.h states for hosts.
//
// QUENVALE_NO_CPU_DISPATCH builds one target only, with nothing run at load:
// the baseline, or the target the compiler is told to build for (-mavx2, or
// -mavx512f -mavx512bw -mavx512vl, which the tests, the fuzzer and the
// benchmark use to run one target directly). The build's baseline variant sets
// it (CMake option QUENVALE_CPU_DISPATCH=OFF gives it to the shipped library),
// and so does the ThreadSanitizer variant, since the loader would call the
// resolvers before the sanitizer's runtime is up. Clang never dispatches.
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
// - Its runs, rows and spans move the interleaved block by whole vectors,
//   split into channels and joined again by shuffles, and the rows copy
//   whole vectors (frames_wasm128.h): written as plain strided accesses,
//   clang 14 moves every sample with a lane load, store or extract of its
//   own, and it makes a copy of a known count a memory.copy, which V8 runs
//   as a call. With those, the module took 2.6 to 3.1 times as long as the
//   SSE2 build from delay 16 up, and rows nine times as long; by vectors,
//   1.1 to 1.4 times at every delay (web/bench/figures.md).
// - It counts as sixteen vector registers (target_vector_registers below),
//   as x86-64 and 64-bit ARM engines have them: rows and the plain step, as
//   on x86-64. In Node 20 on x86-64, rows at delay 10 to 15 took a tenth to
//   two fifths less time than runs (at 9 as long), and the plain step a
//   tenth less at delay 32 to 90.
#pragma once

#include <cstdint>

// The dispatch condition.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) &&                             \
    !defined(QUENVALE_NO_CPU_DISPATCH) && !defined(__SANITIZE_THREAD__)
#define QUENVALE_DISPATCHES 1
#else
#define QUENVALE_DISPATCHES 0
#endif

// The targets as GCC names them, once: AVX-512 F, BW and VL are part of
// x86-64-v4, and GCC's function versions take only the "arch=" form for them.
#define QUENVALE_TARGET_NAME_AVX2 "avx2"
#define QUENVALE_TARGET_NAME_AVX512 "arch=x86-64-v4"
// The float conversions' AVX2 clone takes the multiply and the add of a
// sample to 16 bits as one fused multiply-add, which gives the same bits (see
// sample_conversion.h). A CPU with AVX2 but not all of x86-64-v3 takes the
// default clone.
#define QUENVALE_TARGET_NAME_AVX2_FMA "arch=x86-64-v3"

#if QUENVALE_DISPATCHES
// Cloned: render_cloned(), the rows and the spans.
#define QUENVALE_VECTOR_PATH [[gnu::flatten, gnu::target_clones(QUENVALE_TARGET_NAME_AVX2, "default")]]
// The versions of the entry to the render: render_cloned(), or the
// AVX-512 chunks.
#define QUENVALE_ENTRY_CLONED [[gnu::target("default")]]
#define QUENVALE_ENTRY_AVX512 [[gnu::flatten, gnu::target(QUENVALE_TARGET_NAME_AVX512)]]
// What only the AVX-512 version calls.
#define QUENVALE_AVX512_FUNCTION [[gnu::target(QUENVALE_TARGET_NAME_AVX512)]]
// The plug-ins' block step: the float conversions built for each target.
#define QUENVALE_ADAPTER_VECTOR_PATH                                                                                   \
    [[gnu::flatten, gnu::target_clones(QUENVALE_TARGET_NAME_AVX512, QUENVALE_TARGET_NAME_AVX2_FMA, "default")]]
#define QUENVALE_OUT_OF_LINE_UNFLATTENED
#elif defined(__x86_64__) && (defined(__AVX2__) || defined(__AVX512F__))
// One x86-64 target alone (the tests', the fuzzer's and the benchmark's
// builds for AVX2 or AVX-512): built as that target's clone is.
#define QUENVALE_VECTOR_PATH [[gnu::flatten]]
#define QUENVALE_AVX512_FUNCTION
#define QUENVALE_ADAPTER_VECTOR_PATH
#define QUENVALE_OUT_OF_LINE_UNFLATTENED
#else
#define QUENVALE_VECTOR_PATH
#define QUENVALE_AVX512_FUNCTION
#define QUENVALE_ADAPTER_VECTOR_PATH
#define QUENVALE_OUT_OF_LINE_UNFLATTENED [[gnu::noinline]]
#endif

// The AVX-512 path's instances, one per delay: out of line, with everything
// they call inlined (flatten), since GCC otherwise leaves some helpers as
// calls in the loops of some delays. Not where the tests emulate the
// intrinsics: flattening the emulation's functions into ninety instances
// would keep the compiler busy for tens of minutes.
#if defined(QUENVALE_AVX512_EMULATED)
#define QUENVALE_AVX512_INSTANCE [[gnu::noinline]]
#else
#define QUENVALE_AVX512_INSTANCE [[gnu::noinline, gnu::flatten]]
#endif

// Whether this build holds the AVX-512 path: always where it dispatches, and
// where the compiler builds for AVX-512 (or the tests emulate it).
#if QUENVALE_DISPATCHES ||                                                                                             \
    (defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__x86_64__)) ||                 \
    defined(QUENVALE_AVX512_EMULATED)
#define QUENVALE_HAS_AVX512_PATH 1
#else
#define QUENVALE_HAS_AVX512_PATH 0
#endif

namespace quenvale::core {
namespace {

enum class vector_target { baseline, avx2, avx512 };

// The one target a build without dispatch is made for.
#if QUENVALE_HAS_AVX512_PATH && !QUENVALE_DISPATCHES
constexpr vector_target built_target = vector_target::avx512;
#elif defined(__AVX2__)
constexpr vector_target built_target = vector_target::avx2;
#else
constexpr vector_target built_target = vector_target::baseline;
#endif

// Whether the vector unit has a 16-bit multiply high (the first WebAssembly rule).
#if defined(__wasm__)
constexpr bool target_multiplies_high_half = false;
#else
constexpr bool target_multiplies_high_half = true;
#endif

// 32-bit x86 has eight vector registers; x86-64 and 64-bit ARM sixteen or
// more (AVX-512 thirty-two, but its path does not ask). WebAssembly counts as
// sixteen, whose pointers are 32-bit (see above).
#if defined(__wasm__)
constexpr int32_t target_vector_registers = 16;
#else
constexpr int32_t target_vector_registers = sizeof(void *) >= 8 ? 16 : 8;
#endif

} // namespace
} // namespace quenvale::core
