# SPDX-License-Identifier: MIT
# Types of the package quenvale, for editors and type checkers.
import dataclasses
import os
from typing import Any, Mapping, Optional, Sequence, Union

from ._core import Effect as Effect
from ._core import ParameterInfo as ParameterInfo
from ._core import __version__ as __version__
from ._core import parameters as parameters
from ._core import presets as presets
from ._core import process_batch as process_batch
from ._core import release_memory as release_memory

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

@dataclasses.dataclass
class CorpusSummary:
    done: int
    skipped: int
    failed: list[tuple[Union[str, bytes], str]]
    frames: int
    seconds: float

def process_file(
    input: _Path, output: _Path, *, params: Optional[Mapping[str, int]] = None, preset: Optional[str] = None
) -> int:
    """Renders one audio file into another, byte for byte as the quenvale command does."""

def process_corpus(
    inputs: Sequence[_Path],
    output_dir: _Path,
    *,
    params: Optional[Mapping[str, int]] = None,
    preset: Optional[str] = None,
    client: Any = None,
    jobs: Optional[int] = None,
    skip_existing: bool = False,
) -> CorpusSummary:
    """Renders every input into output_dir as `quenvale --output-dir` does, on local threads or a Dask cluster."""
