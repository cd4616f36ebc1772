#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's commands for the Python module, as written, from the
# repository's root.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset python && cmake --build --preset python --target quenvale_python
PYTHONPATH=build/python/python /usr/bin/python3 -c 'import quenvale; print(quenvale.Effect())'
