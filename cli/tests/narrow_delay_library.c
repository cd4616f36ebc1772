// SPDX-License-Identifier: MIT
// An effect library for --plugin whose delay takes 1 to 10 only, below the
// bundled library's default of 20; its other ranges are the bundled ones.
// It renders nothing: the suite checks what the command refuses before a
// render.
#define QUENVALE_EXPORTS
#include "quenvale.h"

int32_t QUENVALE_CALL plugin_init(void *first, void *second) {
    (void)first;
    (void)second;
    return 0;
}

void QUENVALE_CALL plugin_minmax(int16_t *mins, int16_t *maxs) {
    static const int16_t lowest[PLUGIN_PARAM_COUNT] = {1, 0, 0, 0, 0};
    static const int16_t highest[PLUGIN_PARAM_COUNT] = {10, 100, 100, 127, 100};
    for (int i = 0; i < PLUGIN_PARAM_COUNT; ++i) {
        mins[i] = lowest[i];
        maxs[i] = highest[i];
    }
}

int32_t QUENVALE_CALL plugin_cleanup(void *first, plugin_record *record) {
    (void)first;
    (void)record;
    return 0;
}

// The entry point's signature, which writes through samples in a real render.
// NOLINTNEXTLINE(readability-non-const-parameter)
void QUENVALE_CALL plugin_render(plugin_record *record, int16_t *samples, int32_t frames, int32_t aux, uint8_t channels,
                                 uint8_t bits) {
    (void)record;
    (void)samples;
    (void)frames;
    (void)aux;
    (void)channels;
    (void)bits;
}
