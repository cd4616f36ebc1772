# SPDX-License-Identifier: MIT
"""process_batch against separate Effect.process calls, for any jobs and
per-clip settings; threads on separate effects and on one shared effect."""

import threading

import numpy as np
import pytest

import quenvale
from reference import ranges

NAMES = ["delay", "threshold_gain", "replacement_level", "feedback", "offset"]


def random_settings(rng, count):
    low, high = ranges()
    return np.stack([rng.integers(lo, hi + 1, count) for lo, hi in zip(low, high)], axis=1)


def one_by_one(clips, settings):
    return [quenvale.Effect(**dict(zip(NAMES, map(int, row)))).process(clip) for clip, row in zip(clips, settings)]


@pytest.mark.parametrize("jobs", [1, 2, 3, 8, None])
def test_list_of_clips_equals_separate_calls(rng, jobs):
    clips, kinds = [], [np.int16, np.float32, np.float64]
    for i in range(23):
        frames = int(rng.integers(0, 20000))
        clip = rng.uniform(-1.1, 1.1, (frames, 2) if i % 2 else (2, frames)).astype(kinds[i % 3])
        if kinds[i % 3] == np.int16:
            clip = rng.integers(-32768, 32768, clip.shape).astype(np.int16)
        clips.append(clip if i % 5 else clip.reshape(-1) if clip.shape[0] != 2 else clip[0])
    settings = random_settings(rng, len(clips))
    expected = one_by_one(clips, settings)
    for params in (settings, [dict(zip(NAMES, map(int, row))) for row in settings]):
        results = quenvale.process_batch(clips, params, jobs=jobs)
        assert isinstance(results, list) and len(results) == len(clips)
        for result, wanted in zip(results, expected):
            assert result.dtype == wanted.dtype
            np.testing.assert_array_equal(result, wanted)


@pytest.mark.parametrize("dtype", [np.int16, np.float32, np.float64], ids=lambda d: np.dtype(d).name)
def test_three_d_array_equals_separate_calls(rng, dtype):
    clips = rng.uniform(-1, 1, (40, 2, 3001)).astype(dtype)
    if dtype == np.int16:
        clips = rng.integers(-32768, 32768, clips.shape).astype(np.int16)
    settings = random_settings(rng, len(clips))
    expected = np.stack(one_by_one(clips, settings))
    for jobs in (1, 4, 16):
        result = quenvale.process_batch(clips, settings, jobs=jobs)
        assert result.shape == clips.shape and result.dtype == dtype
        np.testing.assert_array_equal(result, expected)
    # One mapping for all, and the defaults.
    np.testing.assert_array_equal(
        quenvale.process_batch(clips, {"delay": 3}), np.stack([quenvale.Effect(delay=3).process(c) for c in clips])
    )
    np.testing.assert_array_equal(quenvale.process_batch(clips), np.stack([quenvale.Effect().process(c) for c in clips]))
    mono = clips[:, :1, :]
    np.testing.assert_array_equal(
        quenvale.process_batch(mono, settings), quenvale.process_batch(np.repeat(mono, 2, axis=1), settings)
    )


def test_threads_on_separate_effects_match_one_by_one(rng):
    material = [rng.integers(-32768, 32768, (50000, 2)).astype(np.int16) for _ in range(16)]
    settings = random_settings(rng, len(material))
    expected = one_by_one(material, settings)
    results = [None] * len(material)

    def render(i):
        effect = quenvale.Effect(**dict(zip(NAMES, map(int, settings[i]))))
        blocks = [effect.process(material[i][a : a + 999], layout="interleaved") for a in range(0, 50000, 999)]
        results[i] = np.concatenate(blocks)

    for _ in range(5):
        threads = [threading.Thread(target=render, args=(i,)) for i in range(len(material))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for result, wanted in zip(results, expected):
            np.testing.assert_array_equal(result, wanted)


def test_calls_on_one_effect_take_turns(rng):
    # Every thread renders the same block through one effect: whatever the
    # order, the n-th call sees the lines n-1 calls left. Overlapping calls
    # would corrupt the lines and give outputs no sequence of calls gives.
    block = rng.integers(-32768, 32768, (20000, 2)).astype(np.int16)
    serial = quenvale.Effect(delay=13, feedback=90)
    expected = {serial.process(block).tobytes() for _ in range(48)}
    shared = quenvale.Effect(delay=13, feedback=90)
    outputs = []
    lock = threading.Lock()

    def render():
        for _ in range(4):
            result = shared.process(block)
            with lock:
                outputs.append(result.tobytes())
            shared.feedback = 90  # attribute access meanwhile takes the same turns

    threads = [threading.Thread(target=render) for _ in range(12)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert set(outputs) == expected and len(outputs) == 48


def test_ctrl_c_stops_a_batch_and_the_interpreter_goes_on():
    import signal
    import subprocess
    import sys
    import textwrap
    import time

    from conftest import BUILD

    script = textwrap.dedent(
        """
        import sys, time
        sys.path.insert(0, sys.argv[1])
        import numpy as np, quenvale
        clips = np.zeros((64, 2, 200000), np.float32)
        print("ready", flush=True)
        try:
            while True:
                quenvale.process_batch(clips, jobs=2)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        print(quenvale.process_batch(clips[:1, :, :10], jobs=2).shape)
        """
    )
    child = subprocess.Popen([sys.executable, "-c", script, str(BUILD / "python")], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        lines = child.communicate(timeout=60)[0].splitlines()
    finally:
        child.kill()
    assert child.returncode == 0 and lines[1] == "(1, 2, 10)", lines
    assert lines[0] == "interrupted", lines


def test_large_results_reuse_memory_without_touching_live_ones(rng):
    # From 1 MiB a freed result's memory goes to the next batch of its size.
    clips = rng.integers(-32768, 32768, (50, 2, 88200), dtype=np.int16)
    other = clips[::-1].copy()
    settings = random_settings(rng, len(clips))
    first = quenvale.process_batch(clips, settings, jobs=4)
    for c in (0, 49):
        np.testing.assert_array_equal(first[c], one_by_one([clips[c]], settings[c:c + 1])[0])
    kept = first.copy()
    second = quenvale.process_batch(other, jobs=3)
    np.testing.assert_array_equal(first, kept)
    np.testing.assert_array_equal(second[:2], quenvale.process_batch(other[:2], jobs=1))
    address = first.ctypes.data
    del first
    again = quenvale.process_batch(clips, settings, jobs=2)
    assert again.ctypes.data == address  # the case this test is for: the memory came back
    np.testing.assert_array_equal(again, kept)
    assert again.flags.owndata and again.flags.writeable and again.base is None
    third = quenvale.process_batch(other, jobs=5)
    np.testing.assert_array_equal(third, second)
    np.testing.assert_array_equal(again, kept)


def test_release_memory_frees_what_the_next_result_would_reuse(rng):
    audio = rng.integers(-32768, 32768, (1 << 18, 2), dtype=np.int16)
    effect = quenvale.Effect()
    quenvale.release_memory()
    first = effect.process(audio)
    kept = first.copy()
    address, size = first.ctypes.data, first.nbytes
    del first
    again = effect.process(audio)  # a stream's next block of one size reuses the last one's memory
    assert again.ctypes.data == address
    np.testing.assert_array_equal(quenvale.Effect().process(audio), kept)
    del again
    assert quenvale.release_memory() == size
    assert quenvale.release_memory() == 0
