# SPDX-License-Identifier: MIT
"""Audio files for the file tests: the formats people have, written with
soundfile (libsndfile), and the command's own outputs to compare with."""

import pathlib
import subprocess
import sys

import numpy as np
import soundfile

from conftest import BUILD, COMMAND

# (extension, soundfile format, subtype, channels)
FORMATS = [
    ("wav", "WAV", "PCM_16", 2),
    ("wav", "WAV", "FLOAT", 2),
    ("flac", "FLAC", "PCM_24", 1),
    ("ogg", "OGG", "VORBIS", 2),
    ("mp3", "MP3", "MPEG_LAYER_III", 2),
    ("aiff", "AIFF", "PCM_16", 1),
]


def write_corpus(folder, count, seconds=0.2, rate=22050, seed=1, formats=FORMATS):
    """`count` files in `folder`, cycling through `formats`, each a few tones
    with noise so that the effect has something to fold; returns their paths."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(seed)
    paths = []
    for i in range(count):
        extension, major, subtype, channels = formats[i % len(formats)]
        frames = int(seconds * rate * rng.uniform(0.5, 1.5))
        t = np.arange(frames) / rate
        tone = 0.6 * np.sin(2 * np.pi * rng.uniform(80, 900) * t)[:, None] + rng.normal(0, 0.05, (frames, channels))
        path = folder / f"clip-{i:04d}-{subtype.lower()}.{extension}"
        soundfile.write(path, np.clip(tone, -1, 1)[:, :channels], rate, format=major, subtype=subtype)
        paths.append(path)
    return paths


def command(*arguments, check=True):
    return subprocess.run([str(COMMAND), *map(str, arguments)], capture_output=True, text=True, check=check,
                          timeout=600)


def content(path):
    """A file's bytes; for Ogg, its decoded samples and rate, since libsndfile
    gives every Ogg stream a random serial number (two runs of the command
    differ in it too)."""
    path = pathlib.Path(path)
    if path.suffix.lower() == ".ogg":
        samples, rate = soundfile.read(path, dtype="int16")
        return ("ogg", rate, samples.shape, samples.tobytes())
    return path.read_bytes()


def folder_bytes(folder):
    """Every file in `folder` (hidden ones too) by name, with its content."""
    return {path.name: content(path) for path in pathlib.Path(folder).iterdir()}


def corpus_child(script, out, inputs):
    """`script` run by this interpreter with the module's folder, `out` and
    the inputs as its arguments, once it has printed "ready"."""
    child = subprocess.Popen([sys.executable, "-c", script, str(BUILD / "python"), str(out), *map(str, inputs)],
                             stdout=subprocess.PIPE, text=True)
    line = child.stdout.readline().strip()
    if line != "ready":
        child.kill()
        child.wait()
        raise AssertionError(f"the child said {line!r}, not ready")
    return child
