# SPDX-License-Identifier: MIT
"""Effect.process bit for bit against libquenvale.so, for every dtype and
layout, on streams cut into random blocks, with random and out-of-range
state, across pickling."""

import copy
import inspect
import pickle

import numpy as np
import pytest

import quenvale
from reference import RING, Reference, ranges, to_int16, to_real

NAMES = ["delay", "threshold_gain", "replacement_level", "feedback", "offset"]
DEFAULTS = [p.default for p in quenvale.parameters()]
DTYPES = [np.int16, np.float32, np.float64]


def material(rng, frames, dtype):
    """Stereo (frames, 2) of `dtype`: loud random samples, and for floats also
    exact halves of a step, values beyond full scale, infinities and NaN."""
    if dtype == np.int16:
        return rng.integers(-32768, 32768, (frames, 2)).astype(np.int16)
    x = rng.uniform(-1.2, 1.2, (frames, 2)).astype(dtype)
    halves = (rng.integers(-32768, 32768, (frames, 2)) + 0.5) / 32768
    pick = rng.random((frames, 2))
    x = np.where(pick < 0.2, halves.astype(dtype), x)
    specials = np.array([np.nan, np.inf, -np.inf, 1.0, -1.0, 0.99999, -0.0], dtype=dtype)
    x = np.where(pick > 0.97, specials[rng.integers(0, len(specials), (frames, 2))], x)
    return x.astype(dtype)


def as_layout(stereo, layout):
    """Interleaved stereo (frames, 2) as the array a caller would pass, and
    the stereo the core sees from it."""
    mono = stereo[:, 0]
    both = np.stack([mono, mono], axis=1)
    return {
        "interleaved": (stereo, stereo),
        "planar": (np.ascontiguousarray(stereo.T), stereo),
        "mono (frames,)": (np.ascontiguousarray(mono), both),
        "mono (frames, 1)": (np.ascontiguousarray(mono[:, None]), both),
        "mono (1, frames)": (np.ascontiguousarray(mono[None, :]), both),
    }[layout]


LAYOUTS = ["interleaved", "planar", "mono (frames,)", "mono (frames, 1)", "mono (1, frames)"]
PLANAR_RESULT = {"planar", "mono (1, frames)"}


def expected_result(reference, stereo, dtype, layout):
    rendered = reference.render(stereo if dtype == np.int16 else to_int16(stereo))
    real = rendered if dtype == np.int16 else to_real(rendered, dtype)
    return np.ascontiguousarray(real.T) if layout in PLANAR_RESULT else real


def random_state(rng):
    """A state with random lines, positions and parameters, each within its range."""
    low, high = ranges()
    values = [rng.integers(lo, hi + 1) for lo, hi in zip(low, high)]
    positions = rng.integers(0, RING, 2)
    return {
        "parameters": {name: int(v) for name, v in zip(NAMES, values)},
        "positions": tuple(int(p) for p in positions),
        "lines": rng.integers(-32768, 32768, (2, RING)).astype(np.int16),
    }


def blocks(rng, frames):
    """Random block lengths adding up to `frames`, from 0 up to a few thousand."""
    cuts, at = [], 0
    while at < frames:
        length = int(rng.choice([0, 1, 2, 7, 64, 255, 256, 1000, 4096, 5000]))
        cuts.append((at, min(frames, at + length)))
        at += length
    return cuts


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_stream_matches_library(rng, dtype, layout):
    for _ in range(2):
        effect = quenvale.Effect()
        state = random_state(rng)
        effect.set_state(state)
        reference = Reference([0] * 5)
        reference.set_state(state)
        stereo = material(rng, 30000, dtype)
        given, seen = as_layout(stereo, layout)
        frames_axis = 1 if layout in ("planar", "mono (1, frames)") else 0
        for start, end in blocks(rng, len(stereo)):
            part = given[:, start:end] if frames_axis == 1 else given[start:end]
            result = effect.process(part, layout="planar" if frames_axis == 1 else "interleaved")
            assert result.dtype == dtype
            np.testing.assert_array_equal(result, expected_result(reference, seen[start:end], dtype, layout))


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_pickled_mid_stream_continues_exactly(rng, dtype):
    effect = quenvale.Effect.from_preset("metallic")
    effect.set_state(random_state(rng))
    stereo = material(rng, 20000, dtype)
    first = effect.process(stereo[:7777])
    copies = [pickle.loads(pickle.dumps(effect)), copy.deepcopy(effect), copy.copy(effect)]
    rest = effect.process(stereo[7777:])
    for other in copies:
        assert repr(other) == repr(effect)
        np.testing.assert_array_equal(other.process(stereo[7777:]), rest)
    assert first.shape == (7777, 2)


def test_out_renders_into_the_given_array_and_the_input_itself(rng):
    reference = Reference(DEFAULTS)
    stereo = material(rng, 5000, np.float32)
    expected = to_real(reference.render(to_int16(stereo)), np.float32)
    effect = quenvale.Effect()
    planar = np.ascontiguousarray(stereo.T)
    result = effect.process(planar, out=planar)
    assert result is planar
    np.testing.assert_array_equal(planar, expected.T)

    effect.reset()
    into = np.zeros((5000, 2), dtype=np.float32)
    assert effect.process(stereo, out=into) is into
    np.testing.assert_array_equal(into, expected)

    # A result that overlaps its input shifted by a frame still reads the input.
    effect.reset()
    room = np.zeros((5001, 2), dtype=np.int16)
    samples = material(rng, 5000, np.int16)
    room[1:] = samples
    effect.process(room[1:], out=room[:-1])
    np.testing.assert_array_equal(room[:-1], Reference(DEFAULTS).render(samples))


def test_arguments_by_keyword_and_on_a_subclass(rng):
    stereo = material(rng, 3000, np.int16)
    expected = Reference(DEFAULTS).render(stereo)

    class Tagged(quenvale.Effect):
        pass

    np.testing.assert_array_equal(quenvale.Effect().process(audio=stereo, layout="interleaved"), expected)
    np.testing.assert_array_equal(Tagged().process(stereo), expected)
    assert str(inspect.signature(quenvale.Effect.process)) == "(self, /, audio, *, out=None, layout=None)"


def test_strided_and_read_only_inputs(rng):
    stereo = material(rng, 9000, np.int16)
    expected = Reference(DEFAULTS).render(stereo)
    wide = np.zeros((9000, 5), dtype=np.int16)
    wide[:, 1], wide[:, 3] = stereo[:, 0], stereo[:, 1]
    np.testing.assert_array_equal(quenvale.Effect().process(wide[:, 1::2]), expected)
    reversed_frames = np.ascontiguousarray(stereo[::-1])
    np.testing.assert_array_equal(quenvale.Effect().process(reversed_frames[::-1]), expected)
    fortran = np.asfortranarray(stereo)
    np.testing.assert_array_equal(quenvale.Effect().process(fortran), expected)
    frozen = stereo.copy()
    frozen.flags.writeable = False
    np.testing.assert_array_equal(quenvale.Effect().process(frozen), expected)
    np.testing.assert_array_equal(frozen, stereo)


def test_one_long_call_equals_any_cut(rng):
    stereo = material(rng, 1 << 16, np.int16)
    whole = quenvale.Effect(delay=7, feedback=100).process(stereo)
    effect = quenvale.Effect(delay=7, feedback=100)
    parts = [effect.process(stereo[a:b], layout="interleaved") for a, b in blocks(rng, len(stereo))]
    np.testing.assert_array_equal(np.concatenate(parts), whole)


def test_ambiguous_shapes_follow_layout(rng):
    square = material(rng, 2, np.int16)
    interleaved = quenvale.Effect().process(square, layout="interleaved")
    np.testing.assert_array_equal(interleaved, Reference(DEFAULTS).render(square))
    planar = quenvale.Effect().process(square, layout="planar")
    np.testing.assert_array_equal(planar, Reference(DEFAULTS).render(square.T).T)
    # (1, 2): one stereo frame, or two mono frames.
    row = square[:1]
    assert quenvale.Effect().process(row, layout="interleaved").shape == (1, 2)
    assert quenvale.Effect().process(row, layout="planar").shape == (2, 2)


def test_parameters_reset_and_state():
    effect = quenvale.Effect(delay=5, threshold_gain=3, replacement_level=9, feedback=0, offset=40)
    assert repr(effect) == "Effect(delay=5, threshold_gain=3, replacement_level=9, feedback=0, offset=40)"
    effect.delay = 90
    assert effect.delay == 90
    low, high = ranges()
    for info, lo, hi, name in zip(quenvale.parameters(), low, high, NAMES):
        assert (info.name, info.minimum, info.maximum) == (name, lo, hi)
        assert info.description
    fresh = quenvale.Effect()
    assert [getattr(fresh, name) for name in NAMES] == DEFAULTS
    assert repr(fresh) == "Effect(" + ", ".join(f"{n}={d}" for n, d in zip(NAMES, DEFAULTS)) + ")"
    effect.process(np.full((500, 2), 12345, dtype=np.int16))
    assert effect.state["lines"].any() and effect.state["positions"] != (0, 0)
    effect.reset()
    assert not effect.state["lines"].any() and effect.state["positions"] == (0, 0)
    assert effect.state["parameters"]["delay"] == 90


def test_presets_are_the_commands(tmp_path):
    import subprocess

    from conftest import COMMAND

    listing = subprocess.run([str(COMMAND), "--presets"], capture_output=True, text=True, check=True).stdout
    presets = quenvale.presets()
    for name, values in presets.items():
        line = next(line for line in listing.splitlines() if line.split()[:1] == [name])
        assert all(str(v) in line for v in values.values()), line
        assert quenvale.Effect.from_preset(name).state["parameters"] == values
    assert len(presets) == sum(1 for line in listing.splitlines()[1:] if line.strip())
