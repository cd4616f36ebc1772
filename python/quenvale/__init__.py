# SPDX-License-Identifier: MIT
"""Quenvale, the 16-bit threshold-replacement delay effect, on numpy arrays.

    import numpy as np, quenvale
    effect = quenvale.Effect(delay=40, feedback=64)
    folded = effect.process(audio)          # int16, float32 or float64, (frames, 2) or (2, frames)

Effect renders a stream block by block; process_batch renders many clips at
once on every core; process_file and process_corpus run audio files exactly as
the quenvale command does, the corpus on local threads or a Dask cluster.
"""

from ._core import Effect, ParameterInfo, __version__, parameters, presets, process_batch, release_memory
from ._corpus import CorpusSummary, process_corpus, process_file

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
