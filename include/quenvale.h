/* SPDX-License-Identifier: MIT */
/*
 * quenvale.h - the Quenvale effect's binary interface.
 *
 * Quenvale rewrites interleaved signed 16-bit stereo blocks in place. For each
 * channel a short delay line sets a per-sample threshold; an input sample that
 * lies strictly inside its threshold, on the same side of zero, is swapped for a
 * fixed level. Input plus a share of the processed sample is fed back into the
 * line, and a constant offset is added to every output sample. All sample
 * arithmetic wraps in 16 bits; nothing saturates.
 *
 * The library owns no memory and keeps no state: everything lives in buffers
 * the host allocates and passes in. A minimal host:
 *
 *     int16_t params[PLUGIN_PARAM_COUNT] = {8, 2, 10, 64, 50};
 *     int16_t left[PLUGIN_LINE_LENGTH], right[PLUGIN_LINE_LENGTH];
 *     plugin_record record = {0};
 *     record.params = params;
 *     record.left_line = left;
 *     record.right_line = right;
 *
 *     plugin_cleanup(NULL, &record);               // valid positions, silent rings
 *     for (each block of `frames` stereo frames in `samples`)
 *         plugin_render(&record, samples, frames, 0, 2, 16);
 *
 * Hosts that load the library at run time resolve the four names with
 * dlsym/GetProcAddress and call them through the plugin_*_fn types below.
 *
 * Build switch: define QUENVALE_EXPORTS when compiling the library itself as a
 * shared object; leave it undefined in hosts and in builds that link the
 * source in privately (the functions then get no export attribute).
 *
 * Load time: the library keeps no state and starts nothing. The one thing it
 * runs when loaded is, in the x86-64 Linux build only, the choice between its
 * SSE2, AVX2 and AVX-512 builds of the render: the GCC runtime's CPU probe
 * (CPUID, from .init_array) and one IFUNC resolver per dispatched function,
 * which reads the probe's result and returns the address of one build of that
 * function. No allocation, no file, no thread, and no state that a call
 * depends on besides the bound addresses. The Windows DLLs (32- and 64-bit), and the
 * build configured with -DQUENVALE_CPU_DISPATCH=OFF, run nothing at load.
 */
#ifndef QUENVALE_H
#define QUENVALE_H

#include <stddef.h>
#include <stdint.h>

#define QUENVALE_VERSION_MAJOR 1
#define QUENVALE_VERSION_MINOR 2
#define QUENVALE_VERSION_PATCH 0

#if defined(QUENVALE_EXPORTS)
#if defined(_WIN32)
#define QUENVALE_API __declspec(dllexport)
#else
#define QUENVALE_API __attribute__((visibility("default")))
#endif
#else
#define QUENVALE_API
#endif

/* The caller removes the arguments: pinned so that a host compiled with
 * another default convention still calls the DLL correctly. */
#if defined(_WIN32) && !defined(_WIN64)
#define QUENVALE_CALL __cdecl
#else
#define QUENVALE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Delay lines -------------------------------------------------------- */

/* Slots in each channel's delay ring. */
#define PLUGIN_RING_SIZE 3000
/* Elements of one delay line: element 0 is the stored read position
 * (0 .. PLUGIN_RING_SIZE - 1), elements 1 .. PLUGIN_RING_SIZE are the ring. */
#define PLUGIN_LINE_LENGTH (PLUGIN_RING_SIZE + 1)

/* ---- Parameters --------------------------------------------------------- */

/* Indices into the five-element parameter array. Ranges are reported by
 * plugin_minmax; the library defines no defaults. */
enum plugin_param {
    PLUGIN_PARAM_DELAY = 0,             /* frames between write and read back, 1..90 */
    PLUGIN_PARAM_THRESHOLD_GAIN = 1,    /* multiplier of the delayed sample, 0..100 */
    PLUGIN_PARAM_REPLACEMENT_LEVEL = 2, /* replacement value in steps of 512, 0..100 */
    PLUGIN_PARAM_FEEDBACK = 3,          /* share of the processed sample fed back, in 1/128, 0..127 */
    PLUGIN_PARAM_OFFSET = 4,            /* output offset: offset * 300 - 15000, 0..100 */
    PLUGIN_PARAM_COUNT = 5
};

/* ---- The record --------------------------------------------------------- */

/* Owned and laid out by the host; the library only reads it, and keeps none of
 * its addresses past the call. The layout is fixed on 32-bit platforms
 * (offsets 14, 15, 16, 20, 24); 64-bit builds use natural alignment. */
typedef struct plugin_record {
    uint8_t host[14];      /* the host's own; never read */
    uint8_t mute;          /* non-zero: processed blocks are silenced instead, unless force */
    uint8_t force;         /* non-zero: every block is processed as 16-bit stereo */
    const int16_t *params; /* PLUGIN_PARAM_COUNT parameters, read once per processed block */
    int16_t *left_line;    /* PLUGIN_LINE_LENGTH elements: delay line of each frame's first sample */
    int16_t *right_line;   /* PLUGIN_LINE_LENGTH elements: delay line of each frame's second sample */
} plugin_record;

#if defined(__cplusplus)
#define QUENVALE_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QUENVALE_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define QUENVALE_STATIC_ASSERT(cond, name) typedef char quenvale_assert_##name[(cond) ? 1 : -1]
#endif

QUENVALE_STATIC_ASSERT(offsetof(plugin_record, mute) == 14, mute_at_14);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, force) == 15, force_at_15);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, params) == 16, params_at_16);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, left_line) == 16 + sizeof(void *), left_line_follows_params);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, right_line) == 16 + 2 * sizeof(void *), right_line_follows_left_line);
#if UINTPTR_MAX == 0xFFFFFFFFu
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, left_line) == 20, left_line_at_20);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, right_line) == 24, right_line_at_24);
QUENVALE_STATIC_ASSERT(sizeof(plugin_record) == 28, record_is_28_bytes);
#else
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, left_line) == 24, left_line_at_24);
QUENVALE_STATIC_ASSERT(offsetof(plugin_record, right_line) == 32, right_line_at_32);
#endif

/* ---- Entry points ------------------------------------------------------- */
/*
 * All four are real-time safe: they allocate nothing, take no lock, make no
 * system call and touch only the memory they are given, during the call.
 * Calls on different records may run at the same time on any threads; calls
 * on one record must not overlap (render and cleanup both write its lines).
 */

/* Does nothing and returns 0. It changes no memory; in particular it does not
 * clear the delay lines. Both arguments are ignored. Any thread. */
QUENVALE_API int32_t QUENVALE_CALL plugin_init(void *first, void *second);

/* Writes the parameter minimums to mins[0..4] and maximums to maxs[0..4], and
 * nothing else. Needs no record; may be called at any time, from any thread. */
QUENVALE_API void QUENVALE_CALL plugin_minmax(int16_t *mins, int16_t *maxs);

/* Zeroes elements 0 .. PLUGIN_LINE_LENGTH - 1 of both of record's delay lines:
 * read positions 0, silent rings. Frees nothing, touches nothing beyond them.
 * `first` is ignored. Returns 0. Must not overlap a render on the same record. */
QUENVALE_API int32_t QUENVALE_CALL plugin_cleanup(void *first, plugin_record *record);

/* Rewrites one block in place. When bits is 16, channels is 2 and mute is
 * clear, or whenever force is set, `samples` holds frames * 2 interleaved
 * samples that run through the delay lines; the lines' read positions are
 * stored back. Otherwise the first bits * frames * channels / 16 elements are
 * zeroed and neither the parameters nor the lines are touched. frames <= 0
 * changes no sample. `aux` is ignored.
 *
 * A delay outside 1..90 is clamped into that range, and a stored read position
 * outside 0..2999 into 0..2999, so the render never writes outside the lines.
 * Must not overlap another call on the same record. */
QUENVALE_API void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames, int32_t aux,
                                              uint8_t channels, uint8_t bits);

/* Pointer types for hosts that resolve the entry points at run time. */
typedef int32_t(QUENVALE_CALL *plugin_init_fn)(void *first, void *second);
typedef void(QUENVALE_CALL *plugin_minmax_fn)(int16_t *mins, int16_t *maxs);
typedef int32_t(QUENVALE_CALL *plugin_cleanup_fn)(void *first, plugin_record *record);
typedef void(QUENVALE_CALL *plugin_render_fn)(plugin_record *record, int16_t *samples, int32_t frames, int32_t aux,
                                              uint8_t channels, uint8_t bits);

#ifdef __cplusplus
}
#endif

#endif /* QUENVALE_H */
