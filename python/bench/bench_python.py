# SPDX-License-Identifier: MIT
"""The Python module's speed, against the core and the command, written to
python/bench/figures.md. A benchmark, not a test: run it on a quiet machine.

    /usr/bin/python3 python/bench/bench_python.py [--build build/tests] [--repetitions 5]
"""

import argparse
import datetime
import os
import pathlib
import platform
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
REPOSITORY = HERE.parents[1]

FRAMES = 1 << 20
CALL_SIZES = [FRAMES, 4096, 256]
# Effect.process against the core, at most: float32 on the longest calls,
# int16 on the shortest, in place and with a new result.
TARGETS = {("float32", FRAMES, "new result"): 2.0, ("int16", 256, "out= the input"): 1.6,
           ("int16", 256, "new result"): 2.5}
DELAYS = [20, 90]  # the default, and the longest
BATCH_EFFICIENCY = 0.8  # of linear in physical cores, at least
CORPUS_RATIO = 0.9  # of the command's batch speed, at least


def best(repetitions, action):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def physical_cores():
    cores = set()
    physical = core = None
    for line in open("/proc/cpuinfo"):
        key, _, value = line.partition(":")
        key = key.strip()
        if key == "physical id":
            physical = value.strip()
        elif key == "core id":
            core = value.strip()
        elif not line.strip():
            if core is not None:
                cores.add((physical, core))
            physical = core = None
    available = len(os.sched_getaffinity(0))
    return max(1, min(len(cores) or available, available))


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                 platform.processor())
    return f"{model}, {os.cpu_count()} logical processors, {physical_cores()} physical cores, Python {platform.python_version()}"


def process_rows(quenvale, core_bench, repetitions, cpu):
    """Effect.process per frame against the core's own render, pinned to one processor."""
    rng = np.random.default_rng(7)
    interleaved = rng.integers(-32768, 32768, (FRAMES, 2)).astype(np.int16)
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        material = pathlib.Path(folder) / "material.raw"
        interleaved.tofile(material)
        core = {}
        for delay in DELAYS:
            for size in CALL_SIZES:
                out = subprocess.run(["taskset", "-c", str(cpu), str(core_bench), str(material), str(size),
                                      str(repetitions), str(delay)], capture_output=True, text=True, check=True).stdout
                core[delay, size] = float(out)
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {cpu})
    try:
        for dtype, delay in (("int16", 20), ("float32", 20), ("float32", 90)):
            for layout in ("interleaved", "planar"):
                audio = interleaved if dtype == "int16" else (interleaved / 32768).astype(np.float32)
                if layout == "planar":
                    audio = np.ascontiguousarray(audio.T)
                for size in CALL_SIZES:
                    blocks = [audio[..., a : a + size] if layout == "planar" else audio[a : a + size]
                              for a in range(0, FRAMES, size)]

                    def stream():
                        effect = quenvale.Effect(delay=delay)
                        for block in blocks:
                            effect.process(block)

                    def in_place():
                        effect = quenvale.Effect(delay=delay)
                        for block in blocks:
                            effect.process(block, out=block)

                    calls = [("new result", stream)]
                    if dtype == "int16" and layout == "interleaved":
                        # The one case the core renders without a copy.
                        calls.append(("out= the input", in_place))
                    for how, call in calls:
                        ns = best(repetitions, call) * 1e9 / FRAMES
                        ratio = ns / core[delay, size]
                        target = TARGETS.get((dtype, size, how))
                        verdict = f" (<= {target}: {'met' if ratio <= target else 'MISSED'})" if target else ""
                        rows.append(f"| `{dtype}` | {delay} | {layout} | {how} | {size} | {ns:.3f} | "
                                    f"{core[delay, size]:.3f} | {ratio:.2f}x{verdict} |")
        floor = call_floor(quenvale, repetitions)
        copy = float32_copy(interleaved, repetitions)
    finally:
        os.sched_setaffinity(0, before)
    return rows, floor, copy, core[20, min(CALL_SIZES)]


def float32_copy(interleaved, repetitions):
    """Nanoseconds per frame of numpy copying the float32 audio into another array: its memory's traffic alone."""
    audio = (interleaved / 32768).astype(np.float32)
    copy = np.empty_like(audio)
    return best(repetitions, lambda: np.copyto(copy, audio)) * 1e9 / len(audio)


def call_floor(quenvale, repetitions, calls=100000):
    """Nanoseconds of the cheapest call into the extension: reading a parameter (pybind11, the effect's lock)."""
    effect = quenvale.Effect()
    calls_range = range(calls)

    def read():
        for _ in calls_range:
            effect.delay

    return best(repetitions, read) * 1e9 / calls


MEMORY_TARGET = 64  # MiB held after a call returns and release_memory(), at most
MEMORY_SCRIPT = """
import sys
sys.path.insert(0, sys.argv[1])
import numpy as np, quenvale

def rss():
    return int(open("/proc/self/statm").read().split()[1]) * 4096 / 2**20

before = rss()
r = quenvale.process_batch(np.zeros((64, 2, 1_000_000), np.float32))
during = rss()
del r
kept = rss()
quenvale.release_memory()
print(before, during, kept, rss())
"""


def memory_rows(build):
    """RSS of a fresh interpreter around a 512 MB batch result, in its own process."""
    out = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT, str(build / "python")], capture_output=True, text=True,
                         check=True).stdout
    before, during, kept, released = map(float, out.split())
    met = released - before <= MEMORY_TARGET
    return [f"| `process_batch(np.zeros((64, 2, 1_000_000), np.float32))` | {before:.0f} | {during:.0f} | {kept:.0f} | "
            f"{released:.0f} | {released - before:.0f} (<= {MEMORY_TARGET}: {'met' if met else 'MISSED'}) |"]


def batch_rows(quenvale, repetitions):
    rng = np.random.default_rng(8)
    clips = rng.integers(-32768, 32768, (256, 2, 2 * 44100)).astype(np.int16)
    cores = physical_cores()
    counts = sorted({1, 2, 4, cores})
    times = {jobs: best(repetitions, lambda: quenvale.process_batch(clips, jobs=jobs)) for jobs in counts}
    rows = []
    for jobs in counts:
        speedup = times[1] / times[jobs]
        efficiency = speedup / jobs
        verdict = f"{efficiency:.2f} of linear" + (
            f" (>= {BATCH_EFFICIENCY}: {'met' if efficiency >= BATCH_EFFICIENCY else 'MISSED'})" if jobs == cores else "")
        rows.append(f"| {jobs} | {times[jobs] * 1e3:.1f} | {speedup:.2f}x | {verdict} |")
    return rows, cores


def corpus_rows(quenvale, command, repetitions, jobs):
    import soundfile

    rng = np.random.default_rng(9)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        inputs = []
        for i in range(200):
            path = folder / "in" / f"clip-{i:03d}.{'flac' if i % 2 else 'wav'}"
            path.parent.mkdir(exist_ok=True)
            soundfile.write(path, rng.uniform(-0.8, 0.8, (2 * 44100, 2)), 44100, subtype="PCM_16")
            inputs.append(path)

        def ours():
            shutil.rmtree(folder / "ours", ignore_errors=True)
            quenvale.process_corpus(inputs, folder / "ours", jobs=jobs)

        def theirs():
            shutil.rmtree(folder / "theirs", ignore_errors=True)
            subprocess.run([str(command), "-j", str(jobs), "--output-dir", str(folder / "theirs"), *map(str, inputs)],
                           check=True)

        ours_rate = len(inputs) / best(repetitions, ours)
        theirs_rate = len(inputs) / best(repetitions, theirs)
    ratio = ours_rate / theirs_rate
    return [f"| 200 files of 2 s (WAV and FLAC) | {jobs} | {ours_rate:.0f} | {theirs_rate:.0f} | {ratio:.2f}x "
            f"(>= {CORPUS_RATIO}: {'met' if ratio >= CORPUS_RATIO else 'MISSED'}) |"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(REPOSITORY / "build" / "tests"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("--output", default=str(HERE / "figures.md"))
    arguments = parser.parse_args()
    build = pathlib.Path(arguments.build).resolve()
    sys.path.insert(0, str(build / "python"))
    import quenvale

    process, floor, copy, core_small = process_rows(quenvale, build / "python" / "quenvale_python_core_bench",
                                                    arguments.repetitions, arguments.cpu)
    batch, cores = batch_rows(quenvale, arguments.repetitions)
    memory = memory_rows(build)
    corpus = corpus_rows(quenvale, build / "cli" / "quenvale", arguments.repetitions, cores)
    small = min(CALL_SIZES)
    in_place = TARGETS["int16", small, "out= the input"]
    allowance = (in_place - 1) * core_small * small  # ns a call may add to the core's render in place
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    text = f"""# Python module benchmark

Written by `/usr/bin/python3 python/bench/bench_python.py --repetitions {arguments.repetitions}` on {stamp}:
{machine()}. The fastest of {arguments.repetitions} repetitions; timings on a shared machine move from run to run.

## Effect.process against the core

Nanoseconds per frame over {FRAMES} frames at the default settings, in calls of the given size, each with a
new result array or rendering into the input (`out=`), pinned to one processor; the core is its own render of
the same frames in calls of the same size, from C++ (`quenvale_python_core_bench`). Each call also pays a
fixed cost of Python and numpy (the call, the result array) whatever its size, which is what the 256-frame
rows show. Reading `Effect.delay`, a property through pybind11's dispatcher, takes {floor:.0f} ns here;
within {in_place} times the core at {small} frames in place leaves {allowance:.0f} ns a call for everything but the render.
A `float32` call of {FRAMES} frames reads 8 MB and writes 8 MB where the core renders 4 MB in place: numpy
copying that array into another (`np.copyto`, no conversion, no render) takes {copy:.3f} ns a frame here.

| dtype | delay | layout | result | frames per call | process ns | core ns | process / core |
|-------|------:|--------|--------|----------------:|-----------:|--------:|----------------|
{chr(10).join(process)}

## Memory

RSS in MiB of a fresh interpreter: before, while the result is alive, after `del` (the result's memory kept
for the next result of its size), and after `quenvale.release_memory()`; held is the last less the first.

| call | before | with the result | after del | after release_memory() | held |
|------|-------:|----------------:|----------:|-----------------------:|------|
{chr(10).join(memory)}

## process_batch

256 clips of 2 s (44.1 kHz, `int16`, one array `(256, 2, 88200)`), at the default settings: 90 MB in and
90 MB out, so past a few threads the memory's bandwidth, not the processors, sets the pace. Each
repetition's result reuses the memory of the one before, as a loop of batches does.

| jobs | ms | speed-up over 1 job | share of linear |
|-----:|---:|--------------------:|-----------------|
{chr(10).join(batch)}

## process_corpus against the command

Files per second on local threads against `quenvale -j N --output-dir` on the same corpus, N = {cores}.

| corpus | jobs | process_corpus files/s | command files/s | ratio |
|--------|-----:|-----------------------:|----------------:|-------|
{chr(10).join(corpus)}
"""
    pathlib.Path(arguments.output).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
