# SPDX-License-Identifier: MIT
"""The native reference: libquenvale.so through ctypes, driven as a plain C
host drives it, and the float conversion written out from its definition."""

import ctypes

import numpy as np

from conftest import LIBRARY

RING = 3000


class _Record(ctypes.Structure):
    _fields_ = [
        ("host", ctypes.c_uint8 * 14),
        ("mute", ctypes.c_uint8),
        ("force", ctypes.c_uint8),
        ("params", ctypes.POINTER(ctypes.c_int16)),
        ("left_line", ctypes.POINTER(ctypes.c_int16)),
        ("right_line", ctypes.POINTER(ctypes.c_int16)),
    ]


_library = ctypes.CDLL(str(LIBRARY))
_library.plugin_render.argtypes = [
    ctypes.POINTER(_Record),
    ctypes.POINTER(ctypes.c_int16),
    ctypes.c_int32,
    ctypes.c_int32,
    ctypes.c_uint8,
    ctypes.c_uint8,
]
_library.plugin_cleanup.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Record)]
_library.plugin_minmax.argtypes = [ctypes.POINTER(ctypes.c_int16), ctypes.POINTER(ctypes.c_int16)]


def ranges():
    """(minimums, maximums) as the library reports them."""
    low, high = (ctypes.c_int16 * 5)(), (ctypes.c_int16 * 5)()
    _library.plugin_minmax(low, high)
    return list(low), list(high)


class Reference:
    """One record of the library: parameters and two lines of its own."""

    def __init__(self, parameters):
        self.params = np.array(parameters, dtype=np.int16)
        self.left = np.zeros(RING + 1, dtype=np.int16)
        self.right = np.zeros(RING + 1, dtype=np.int16)
        self.record = _Record()
        self.record.params = self.params.ctypes.data_as(ctypes.POINTER(ctypes.c_int16))
        self.record.left_line = self.left.ctypes.data_as(ctypes.POINTER(ctypes.c_int16))
        self.record.right_line = self.right.ctypes.data_as(ctypes.POINTER(ctypes.c_int16))
        _library.plugin_cleanup(None, ctypes.byref(self.record))

    def set_state(self, state):
        names = ["delay", "threshold_gain", "replacement_level", "feedback", "offset"]
        self.params[:] = [state["parameters"][name] for name in names]
        self.left[0], self.right[0] = state["positions"]
        self.left[1:], self.right[1:] = state["lines"]

    def render(self, interleaved):
        """A copy of `interleaved` (int16, (frames, 2)) rendered as one block."""
        block = np.ascontiguousarray(interleaved, dtype=np.int16).copy()
        _library.plugin_render(
            ctypes.byref(self.record), block.ctypes.data_as(ctypes.POINTER(ctypes.c_int16)), len(block), 0, 2, 16
        )
        return block


def to_int16(real):
    """round(x * 32768), halves away from zero, clamped, NaN as 0: from the
    definition, in the input's own precision where it is exact."""
    x = np.asarray(real)
    # Times a power of two is exact in float64, for float32 and float64 alike.
    scaled = np.where(np.isnan(x), 0.0, x.astype(np.float64)) * 32768.0
    whole = np.trunc(scaled)
    with np.errstate(invalid="ignore"):  # inf - inf: the infinities need no rounding
        rounded = whole + np.sign(scaled) * (np.abs(scaled - whole) >= 0.5)
    return np.clip(rounded, -32768, 32767).astype(np.int16)


def to_real(samples, dtype):
    """x / 32768 in `dtype`."""
    return (samples.astype(np.float64) / 32768.0).astype(dtype)
