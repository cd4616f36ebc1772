/* SPDX-License-Identifier: MIT */
/* A host as MSVC compiles it, which lld-link links against Quenvale.lib the
 * way MSVC's link.exe would: every entry point must resolve to its import.
 * Never run; its import table is what the check reads. */
#include <quenvale.h>

int probe(void) {
    int16_t mins[PLUGIN_PARAM_COUNT], maxs[PLUGIN_PARAM_COUNT];
    plugin_minmax(mins, maxs);
    plugin_render(NULL, NULL, 0, 0, 2, 16);
    return plugin_init(NULL, NULL) + plugin_cleanup(NULL, NULL);
}
