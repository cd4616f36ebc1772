#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The render's headers are listed once, in CMake (QUENVALE_RENDER_HEADERS);
the folder, src/README.md's table of headers and plugin.cpp's includes must
name exactly the same ones.
Usage: check_render_headers.py SRC_FOLDER HEADER...
"""
import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1])
listed = {name + ".h" for name in sys.argv[2:]}
# quenvale.h is the public header, not a part of the render.
included = set(re.findall(r'^#include "([^"]+)"', (src / "plugin.cpp").read_text(), re.M)) - {"quenvale.h"}
readme_table = set(re.findall(r"^\| `([^`]+\.h)` \|", (src / "README.md").read_text(), re.M))
sources = {
    "the folder": {path.name for path in src.glob("*.h")},
    "src/README.md's table": readme_table,
    "plugin.cpp's includes": included,
}
failures = 0
for where, names in sources.items():
    for name in sorted(names - listed):
        print(f"{where} has {name}, which QUENVALE_RENDER_HEADERS does not list")
        failures += 1
    for name in sorted(listed - names):
        print(f"{where} lacks {name}, which QUENVALE_RENDER_HEADERS lists")
        failures += 1
sys.exit(1 if failures else 0)
