/* SPDX-License-Identifier: MIT */
/* A tiny host: allocates the record, parameters and delay lines, renders one
 * block of a generated decaying tone and prints a few frames before and after. */
#include <quenvale.h>

#include <stdio.h>
#include <string.h>

#define FRAMES 64

/* A decaying triangle wave, left and right a quarter period apart. */
static void generate(int16_t *samples, int frames) {
    int i;
    for (i = 0; i < frames; ++i) {
        const int period = 16;
        /* Falls from 24000 to 24000 - 63 * 300 = 5100 over the 64 frames, so it stays positive. */
        const int amplitude = 24000 - i * 300;
        const int phase_l = i % period, phase_r = (i + period / 4) % period;
        const int tri_l = phase_l < period / 2 ? phase_l : period - phase_l;
        const int tri_r = phase_r < period / 2 ? phase_r : period - phase_r;
        /* The triangle runs from 0 to 8, so 4 * tri - 16 spans -16 to 16 and the sample stays
           within the amplitude. At frame 0 the left is -24000 and the right, at phase 4, is 0. */
        samples[2 * i] = (int16_t)(amplitude * (4 * tri_l - period) / period);
        samples[2 * i + 1] = (int16_t)(amplitude * (4 * tri_r - period) / period);
    }
}

int main(void) {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    int16_t params[PLUGIN_PARAM_COUNT];
    static int16_t left[PLUGIN_LINE_LENGTH], right[PLUGIN_LINE_LENGTH];
    int16_t block[2 * FRAMES], original[2 * FRAMES];
    plugin_record record;
    int i;

    plugin_minmax(mins, maxs);
    printf("parameter ranges: delay %d..%d, threshold_gain %d..%d, replacement_level %d..%d, "
           "feedback %d..%d, offset %d..%d\n",
           mins[0], maxs[0], mins[1], maxs[1], mins[2], maxs[2], mins[3], maxs[3], mins[4], maxs[4]);

    params[PLUGIN_PARAM_DELAY] = 4;
    params[PLUGIN_PARAM_THRESHOLD_GAIN] = 2;
    params[PLUGIN_PARAM_REPLACEMENT_LEVEL] = 10;
    params[PLUGIN_PARAM_FEEDBACK] = 64;
    params[PLUGIN_PARAM_OFFSET] = 50;

    /* Clears the mute and force fields too, so the 2-channel, 16-bit block below takes the
       processed path. */
    memset(&record, 0, sizeof record);
    /* The record holds pointers to these arrays, so they must stay alive until the render is done. */
    record.params = params;
    record.left_line = left;
    record.right_line = right;
    plugin_init(NULL, NULL);
    /* Zeroes both delay lines through the record, so the line pointers must be set before it. */
    plugin_cleanup(NULL, &record);

    generate(block, FRAMES);
    /* The render overwrites its block in place; the copy keeps the input for the table. */
    memcpy(original, block, sizeof block);
    plugin_render(&record, block, FRAMES, 0, 2, 16);

    printf("frame   in L    in R  ->  out L   out R\n");
    for (i = 0; i < 24; ++i)
        printf("%5d %6d  %6d  -> %6d  %6d\n", i, original[2 * i], original[2 * i + 1], block[2 * i], block[2 * i + 1]);
    /* Element 0 of each line holds the read position; the ring samples start at element 1. */
    printf("read positions after the block: %d %d\n", left[0], right[0]);
    return 0;
}
