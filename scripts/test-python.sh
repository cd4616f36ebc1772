#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Python module in the python preset's tree (or the one named by
# QUENVALE_NATIVE_PRESET, the test command's) and tests it with Debian's
# python3: its stubs against it with mypy's stubtest, then with pytest bit
# for bit against libquenvale.so, batches and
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
# The stubs (.pyi) against the built extension, by mypy's stubtest, its
# cache in the build tree.
MYPY_CACHE_DIR="build/$preset/mypy-cache" PYTHONPATH="build/$preset/python" \
  /usr/bin/python3 -m mypy.stubtest quenvale --concise --allowlist python/stubtest-allowlist.txt
echo "stubtest: the stubs match the extension"
# Debian's interpreter, whatever python3 comes first on PATH; no cache in the tree.
timeout 1200 /usr/bin/python3 -m pytest -p no:cacheprovider -q python/tests
