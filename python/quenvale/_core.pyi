# SPDX-License-Identifier: MIT
# Types of the extension quenvale._core; the package re-exports them.
from typing import Any, Literal, Mapping, NamedTuple, NotRequired, Optional, Sequence, TypedDict, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Audio = npt.NDArray[Union[np.int16, np.float32, np.float64]]
# A result has its input's dtype.
_Sample = TypeVar("_Sample", np.int16, np.float32, np.float64)
_Layout = Literal["interleaved", "planar"]

class ParameterInfo(NamedTuple):
    name: str
    minimum: int
    maximum: int
    default: int
    description: str

class _State(TypedDict):
    parameters: dict[str, int]
    positions: tuple[int, int]
    lines: npt.NDArray[np.int16]
    layout: NotRequired[Optional[_Layout]]

class Effect:
    """One stream through the effect: five parameters and two delay lines."""

    delay: int
    threshold_gain: int
    replacement_level: int
    feedback: int
    offset: int
    def __init__(
        self,
        delay: int = 20,
        threshold_gain: int = 2,
        replacement_level: int = 8,
        feedback: int = 32,
        offset: int = 50,
        *,
        layout: Optional[_Layout] = None,
    ) -> None: ...
    @staticmethod
    def from_preset(name: str) -> Effect:
        """An Effect with the values of the preset called `name`."""
    def process(
        self,
        audio: npt.NDArray[_Sample],
        *,
        out: Optional[npt.NDArray[_Sample]] = None,
        layout: Optional[_Layout] = None,
    ) -> npt.NDArray[_Sample]:
        """Renders the next block of the stream; the result has the input's dtype and layout, in stereo."""
    def reset(self) -> None:
        """Clears both delay lines; the parameters stay."""
    @property
    def layout(self) -> Optional[_Layout]:
        """How shapes that fit both layouts read when a call passes no layout=."""
    @layout.setter
    def layout(self, value: Optional[_Layout]) -> None: ...
    @property
    def state(self) -> _State:
        """The parameters, both lines' read positions and both rings."""
    def set_state(self, state: _State) -> None:
        """Takes a state as Effect.state gives it."""
    def __copy__(self) -> Effect: ...
    def __deepcopy__(self, memo: Any) -> Effect: ...

def presets() -> dict[str, dict[str, int]]:
    """Every preset's name with its five values."""

def parameters() -> list[ParameterInfo]:
    """Each parameter with its range (from the core), default and description."""

_Params = Union[None, Mapping[str, int], Sequence[Mapping[str, int]], npt.NDArray[np.integer[Any]]]

@overload
def process_batch(
    clips: Sequence[_Audio], params: _Params = None, *, layout: Optional[_Layout] = None, jobs: Optional[int] = None
) -> list[_Audio]: ...
@overload
def process_batch(
    clips: npt.NDArray[_Sample], params: _Params = None, *, layout: Optional[_Layout] = None, jobs: Optional[int] = None
) -> npt.NDArray[_Sample]: ...
def release_memory() -> int:
    """Frees the memory kept for the next large result; the bytes freed."""

def file_parameters(params: Optional[Mapping[str, int]], preset: Optional[str]) -> dict[str, int]: ...
def corpus_outputs(inputs: Sequence[bytes], output_dir: bytes) -> list[bytes]: ...
def remove_abandoned(folder: bytes) -> int: ...
def process_files(
    inputs: Sequence[bytes], outputs: Sequence[bytes], parameters: Mapping[str, int], jobs: Optional[int]
) -> list[tuple[Optional[tuple[str, int]], int]]: ...
