# SPDX-License-Identifier: MIT
# The core's wasm variant, the module for web/module/quenvale.js: 128-bit SIMD and
# bulk memory (both in every current browser and in Node 16 on), the four
# entry points and the memory exported, nothing imported. There is no
# allocator in the module: the wrapper adds pages for the host's buffers with
# memory.grow.
quenvale_core_variant(wasm
  OPTIONS -msimd128 -mbulk-memory
  LINK_OPTIONS -Wl,--export=plugin_cleanup -Wl,--export=plugin_init
               -Wl,--export=plugin_minmax -Wl,--export=plugin_render -Wl,--strip-all
  PROPERTIES POSITION_INDEPENDENT_CODE OFF)
