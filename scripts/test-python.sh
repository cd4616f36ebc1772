#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Python module in the python preset's tree (or the one named by
# QUENVALE_NATIVE_PRESET, the test command's) and tests it with Debian's
# python3 and pytest: bit for bit against libquenvale.so, batches and
# threads, files against the command, a local Dask cluster. Ends with
# pytest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

preset=${QUENVALE_NATIVE_PRESET:-python}
export QUENVALE_NATIVE_PRESET=$preset
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs" --target quenvale quenvale_cli quenvale_python >/dev/null
# Debian's interpreter, whatever python3 comes first on PATH; no cache in the tree.
timeout 1200 /usr/bin/python3 -m pytest -p no:cacheprovider -q python/tests
