#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzer's seed corpus (fuzz/corpus/) from the cases below.

Each seed is a small, readable case in the input layout that
render_fuzzer.cpp describes; the fuzzer mutates from there. The output is
deterministic: run again after changing the layout or the cases.
"""
import pathlib
import struct

RENDER, CLEANUP, SET_PARAMETER, SET_POSITION, SET_SLOT, INIT = range(6)
DELAY, GAIN, LEVEL, FEEDBACK, OFFSET = range(5)
LEFT, RIGHT = 0, 1
PLAIN = [8, 2, 10, 64, 50]


def samples(values=None, seed=None):
    """A pattern repeated over a buffer, or a seed for pseudo-random samples."""
    if seed is not None:
        return struct.pack("<BI", 0, seed)
    return struct.pack("<B", len(values)) + struct.pack(f"<{len(values)}h", *values)


def header(capacity=512, params=PLAIN, positions=(0, 0), left=samples([0]), right=samples([0])):
    return struct.pack("<H5h2h", capacity, *params, *positions) + left + right


def render(frames, channels=2, bits=16, mute=0, force=0, block=samples(seed=1), aux=0):
    return struct.pack("<5BiI", RENDER, mute, force, channels, bits, frames, aux) + block


def cleanup():
    return bytes([CLEANUP])


def init():
    return bytes([INIT])


def set_parameter(index, value):
    return struct.pack("<BBh", SET_PARAMETER, index, value)


def set_position(line, value):
    return struct.pack("<BBh", SET_POSITION, line, value)


def set_slot(line, slot, value):
    return struct.pack("<BBHh", SET_SLOT, line, slot, value)


def random_lines(seed):
    return dict(left=samples(seed=seed), right=samples(seed=seed + 1))


def cases():
    yield "worked-example", header(params=[1, 2, 10, 64, 60]) + set_slot(LEFT, 0, 600) + set_slot(
        RIGHT, 0, -300) + render(2, block=samples([1000, -500, 0, 20000]))
    yield "threshold-wrap", header(params=[1, 100, 10, 0, 50]) + set_slot(LEFT, 0, 400) + set_slot(
        RIGHT, 0, -400) + render(1, block=samples([20000, 20000]))
    yield "output-wrap", header(params=[1, 2, 63, 0, 100], left=samples([100])) + render(
        4, block=samples([150, -150]))
    yield "feedback-rounding", header(params=[1, 2, 0, 1, 50], left=samples([-1000]), right=samples(
        [-1000])) + render(8, block=samples([-1, -129]))

    formats = {"stereo16": (2, 16, 0, 0), "muted": (2, 16, 1, 0), "forced-muted": (2, 16, 1, 1),
               "mono8-forced": (1, 8, 0, 1), "mono8": (1, 8, 0, 0), "stereo24": (2, 24, 0, 0),
               "six-channels": (6, 16, 0, 0), "no-channels": (0, 16, 0, 0), "no-bits": (2, 0, 0, 0),
               "widest": (255, 255, 0, 0), "flag-bytes-ff": (2, 16, 0xFF, 0xFF)}
    for name, (channels, bits, mute, force) in formats.items():
        yield f"format-{name}", header(**random_lines(10)) + render(
            300, channels, bits, mute, force) + render(7, channels, bits, mute, force, samples(seed=2))

    for name, frames in {"zero": 0, "minus-one": -1, "most-negative": -2**31, "most-positive": 2**31 - 1}.items():
        yield f"frames-{name}", header(**random_lines(20)) + render(frames) + render(frames, 1, 8)

    edges = {DELAY: [0, -1, 91, 32767, -32768], GAIN: [-1, 32767, -32768], LEVEL: [64, 100, -1, 32767],
             FEEDBACK: [127, -128, 32767], OFFSET: [0, 100, -1, 32767]}
    names = ["delay", "gain", "level", "feedback", "offset"]
    for index, values in edges.items():
        body = b"".join(set_parameter(index, v) + render(64, block=samples(seed=v & 0xFFFF)) for v in values)
        yield f"parameter-{names[index]}-edges", header(**random_lines(30 + index)) + body

    for value in [-1, 2999, 3000, 32767, -32768]:
        name = f"minus{-value}" if value < 0 else str(value)
        yield f"position-{name}", header(positions=(value, 2999 - value % 3000), **random_lines(40)) + render(
            200) + set_position(RIGHT, value) + render(100)

    yield "delay-changes-between-blocks", header(params=[90, 3, 20, 100, 40], **random_lines(50)) + b"".join(
        set_parameter(DELAY, d) + render(37, block=samples(seed=d)) for d in [90, 1, 45, 2, 89])
    yield "cleanup-between-blocks", header(**random_lines(60)) + render(128) + cleanup() + render(
        128) + init() + cleanup() + cleanup() + render(5)
    yield "many-small-blocks", header(params=[5, 4, 30, 90, 55], **random_lines(70)) + b"".join(
        render(n % 4, block=samples(seed=n)) for n in range(40))
    yield "ring-wraps", header(positions=(2990, 2995), params=[90, 1, 0, 127, 50], **random_lines(80)) + render(
        2048) + render(2048)
    yield "largest-block", header(capacity=8192, params=[60, 50, 99, 127, 0], **random_lines(90)) + render(
        4096) + render(4096, 1, 8, 0, 0)
    yield "small-samples", header(params=[3, 100, 50, 64, 50], left=samples([1, -1, 2, -2]),
                                  right=samples([300, -300])) + render(256, block=samples([1, -1, 3, -3, 0, 2]))
    yield "empty", b""


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for stale in corpus.glob("*.bin"):
        stale.unlink()
    count = 0
    for name, data in cases():
        (corpus / f"{name}.bin").write_bytes(data)
        count += 1
    print(f"wrote {count} seeds to {corpus}")


if __name__ == "__main__":
    main()
