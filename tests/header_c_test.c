/* SPDX-License-Identifier: MIT */
/* The public header compiles as C and pins the record layout there too. */
#include "quenvale.h"

#include <stddef.h>
#include <stdio.h>

/* Each failed comparison adds one to the count, so a single run reports them all, and the exit
   status is 1 for any nonzero count. */
int main(void) {
    const size_t pointer = sizeof(void *);
    int failures = 0;
    /* Assigning to these pointer types has the C compiler check both signatures. */
    plugin_init_fn init = plugin_init;
    plugin_render_fn render = plugin_render;

    failures += offsetof(plugin_record, mute) != 14;
    failures += offsetof(plugin_record, force) != 15;
    failures += offsetof(plugin_record, params) != 16;
    /* With 8-byte pointers, left_line sits at 24 and right_line at 32. */
    failures += offsetof(plugin_record, left_line) != 16 + pointer;
    failures += offsetof(plugin_record, right_line) != 16 + 2 * pointer;
    failures += PLUGIN_LINE_LENGTH != 3001 || PLUGIN_RING_SIZE != 3000 || PLUGIN_PARAM_COUNT != 5;
    failures += PLUGIN_PARAM_DELAY != 0 || PLUGIN_PARAM_OFFSET != 4;
    failures += init == NULL || render == NULL;
    if (failures != 0) fprintf(stderr, "%d layout checks failed\n", failures);
    return failures != 0;
}
