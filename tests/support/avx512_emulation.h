// SPDX-License-Identifier: MIT
// The AVX-512 intrinsics that the chunks path uses, for a machine without
// AVX-512: SIMDe's portable implementations under the intrinsics' own names,
// so that the path's own code is tested everywhere, not only where the CPU
// runs it. Included instead of <immintrin.h> (QUENVALE_AVX512_INTRINSICS).
#pragma once

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

// This header's job is to declare the intrinsics' own names, which are
// reserved for the compiler's headers: they are what the path's code calls.
// NOLINTBEGIN(bugprone-reserved-identifier)

// The mask type under its own name too, where no compiler header gives it
// (the same type, so a second declaration is harmless).
typedef simde__mmask32 __mmask32;

// SIMDe 0.7.4 has no masked 16-bit loads and stores: lane by lane, touching
// no lane outside the mask, as the instructions do.
inline simde__m512i quenvale_maskz_loadu_epi16(simde__mmask32 mask, const void *from) {
    int16_t lanes[32] = {};
    for (int i = 0; i < 32; ++i)
        if (mask >> i & 1) std::memcpy(&lanes[i], static_cast<const char *>(from) + 2 * i, 2);
    return simde_mm512_loadu_si512(lanes);
}

inline void quenvale_mask_storeu_epi16(void *to, simde__mmask32 mask, simde__m512i value) {
    int16_t lanes[32];
    simde_mm512_storeu_si512(lanes, value);
    for (int i = 0; i < 32; ++i)
        if (mask >> i & 1) std::memcpy(static_cast<char *>(to) + 2 * i, &lanes[i], 2);
}

#define _mm512_maskz_loadu_epi16(mask, from) quenvale_maskz_loadu_epi16(mask, from)
#define _mm512_mask_storeu_epi16(to, mask, value) quenvale_mask_storeu_epi16(to, mask, value)

// SIMDe 0.7.4's alias for the masked 16-bit compare takes four arguments
// where the intrinsic takes three.
#undef _mm512_mask_cmple_epi16_mask
#define _mm512_mask_cmple_epi16_mask(mask, a, b) simde_mm512_mask_cmple_epi16_mask(mask, a, b)

// NOLINTEND(bugprone-reserved-identifier)
