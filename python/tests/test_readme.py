# SPDX-License-Identifier: MIT
"""The README's Python examples and commands, run as written."""

import subprocess
import sys

import numpy as np
import soundfile

import quenvale
from conftest import BUILD, REPOSITORY
from readme_blocks import python_blocks


def run_block(code, folder):
    return subprocess.run([sys.executable, "-c", code], cwd=folder, capture_output=True, text=True, timeout=300,
                          env={"PYTHONPATH": str(BUILD / "python")})


def test_the_five_line_example(tmp_path):
    rate = 44100
    t = np.arange(rate) / rate
    guitar = np.stack([np.sin(2 * np.pi * 196 * t), np.sin(2 * np.pi * 247 * t)], axis=1) * 0.5
    soundfile.write(tmp_path / "guitar.flac", guitar, rate, subtype="PCM_16")
    block = python_blocks()[0]
    assert len(block.strip().splitlines()) == 5
    run = run_block(block, tmp_path)
    assert run.returncode == 0, run.stderr
    audio, _ = soundfile.read(tmp_path / "guitar.flac", dtype="float32")
    effect = quenvale.Effect.from_preset("metallic")
    effect.feedback = 90
    written, written_rate = soundfile.read(tmp_path / "metal.flac", dtype="int16")
    assert written_rate == rate
    np.testing.assert_array_equal(written, quenvale.Effect(**effect.state["parameters"]).process(
        (audio * 32768).round().clip(-32768, 32767).astype(np.int16)))


def test_the_augmentation_example(tmp_path):
    code = python_blocks()[1] + "\nassert augmented.shape == clips.shape == (256, 2, 88200)\n" + \
        "assert len({tuple(row) for row in settings}) > 200\n" + \
        "i = 17\nnp.testing.assert_array_equal(augmented[i], quenvale.Effect(*map(int, settings[i])).process(clips[i]))\n"
    run = run_block(code, tmp_path)
    assert run.returncode == 0, run.stderr


def test_the_readme_commands():
    run = subprocess.run(["sh", str(REPOSITORY / "python" / "tests" / "readme_python.sh")], capture_output=True,
                         text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines()[-1] == repr(quenvale.Effect())
