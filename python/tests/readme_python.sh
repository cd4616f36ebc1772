#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's commands for the Python module, as written, from the
# repository's root.
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build/release -DQUENVALE_BUILD_PYTHON=ON && cmake --build build/release --target quenvale_python
PYTHONPATH=build/release/python /usr/bin/python3 -c 'import quenvale; print(quenvale.Effect())'
