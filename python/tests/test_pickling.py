# SPDX-License-Identifier: MIT
"""Effect and the module's functions through pickle, as multiprocessing and
Dask send them: every protocol, by reference, into other processes."""

import multiprocessing
import pickle

import numpy as np
import pytest

import quenvale

PROTOCOLS = range(pickle.HIGHEST_PROTOCOL + 1)

# Everything public that can be called: the module's functions and classes, and Effect's methods.
CALLABLES = [
    *(name for name in quenvale.__all__ if callable(getattr(quenvale, name))),
    *(f"Effect.{name}" for name in dir(quenvale.Effect) if not name.startswith("_")
      and callable(getattr(quenvale.Effect, name))),
]


def public(name):
    found = quenvale
    for part in name.split("."):
        found = getattr(found, part)
    return found


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_an_effect_mid_stream_survives_every_protocol(rng, protocol):
    effect = quenvale.Effect.from_preset("sputter")
    audio = rng.integers(-32768, 32768, (5000, 2)).astype(np.int16)
    effect.process(audio[:3333])
    copy = pickle.loads(pickle.dumps(effect, protocol=protocol))
    assert repr(copy) == repr(effect)
    np.testing.assert_array_equal(copy.process(audio[3333:]), effect.process(audio[3333:]))


@pytest.mark.parametrize("protocol", PROTOCOLS)
@pytest.mark.parametrize("name", CALLABLES)
def test_every_public_callable_pickles_by_reference(name, protocol):
    assert "Effect.process" in CALLABLES and "process_batch" in CALLABLES
    data = pickle.dumps(public(name), protocol=protocol)
    assert b"Capsule" not in data and len(data) < 200, "stored by value"
    assert pickle.loads(data) is public(name)


def test_functions_run_in_spawned_processes():
    clips = [np.full((64, 2), 9000, np.int16), np.full((2, 32), 0.5, np.float32)]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        batches = pool.map(quenvale.process_batch, [clips, clips[::-1]])
        presets = pool.apply(quenvale.presets)
        effect = pool.apply(quenvale.Effect.from_preset, ("glitch",))
    for batch, order in zip(batches, [clips, clips[::-1]]):
        for got, want in zip(batch, quenvale.process_batch(order)):
            np.testing.assert_array_equal(got, want)
    assert presets == quenvale.presets()
    assert repr(effect) == repr(quenvale.Effect.from_preset("glitch"))


def test_dask_delayed_runs_them_in_other_processes():
    dask = pytest.importorskip("dask")
    clips = np.full((3, 2, 100), 0.25, np.float32)
    task = dask.delayed(quenvale.process_batch)(clips, {"delay": 7})
    np.testing.assert_array_equal(task.compute(scheduler="processes", num_workers=1),
                                  quenvale.process_batch(clips, {"delay": 7}))
