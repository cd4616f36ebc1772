# SPDX-License-Identifier: MIT
"""Quenvale, the 16-bit threshold-replacement delay effect, on numpy arrays.

    import numpy as np, quenvale
    effect = quenvale.Effect(delay=40, feedback=64)
    folded = effect.process(audio)          # int16, float32 or float64, (frames, 2) or (2, frames)

Effect renders a stream block by block; process_batch renders many clips at
once on every core; process_file and process_corpus run audio files exactly as
the quenvale command does, the corpus on local threads or a Dask cluster.
"""

from . import _core
from ._by_reference import by_reference, methods_by_reference
from ._core import Effect, ParameterInfo, __version__
from ._corpus import CorpusSummary, process_corpus, process_file

# Pickled by name, as Python functions are (Effect.process already is).
parameters = by_reference(_core.parameters, None, "parameters")
presets = by_reference(_core.presets, None, "presets")
process_batch = by_reference(_core.process_batch, None, "process_batch")
release_memory = by_reference(_core.release_memory, None, "release_memory")
methods_by_reference(Effect, ["from_preset", "reset", "set_state"])
Effect.__module__ = "quenvale"
del by_reference, methods_by_reference

__all__ = [
    "CorpusSummary",
    "Effect",
    "ParameterInfo",
    "parameters",
    "presets",
    "process_batch",
    "process_corpus",
    "process_file",
    "release_memory",
    "__version__",
]
