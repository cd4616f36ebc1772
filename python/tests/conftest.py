# SPDX-License-Identifier: MIT
"""What the Python tests share: the build tree they test, the native
reference and seeded random material."""

import os
import pathlib
import sys

import numpy as np
import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
# The python preset's tree, or the one QUENVALE_NATIVE_PRESET names.
PRESET = os.environ.get("QUENVALE_NATIVE_PRESET", "python")
BUILD = pathlib.Path(os.environ.get("QUENVALE_BUILD_DIR", REPOSITORY / "build" / PRESET)).resolve()
sys.path.insert(0, str(BUILD / "python"))
sys.path.insert(0, str(pathlib.Path(__file__).parent))

COMMAND = BUILD / "cli" / "quenvale"
LIBRARY = BUILD / "libquenvale.so"


@pytest.fixture
def rng(request):
    """A generator seeded from the test's name, so that a failure repeats."""
    return np.random.default_rng(_seed(request.node.nodeid))


def _seed(text):
    # hash() of a str changes between runs; this does not.
    value = 2166136261
    for byte in text.encode():
        value = ((value ^ byte) * 16777619) % 2**32
    return value
