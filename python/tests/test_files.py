# SPDX-License-Identifier: MIT
"""process_file and process_corpus against the quenvale command: the same
bytes, names, refusals and interrupt behaviour."""

import signal
import subprocess
import sys
import textwrap
import time

import pytest

import quenvale
from conftest import BUILD
from corpus import FORMATS, command, content, corpus_child, folder_bytes, write_corpus

SETTINGS = [
    # (process_file's keywords, the command's options)
    ({}, []),
    ({"params": {"delay": 60, "feedback": 100}}, ["-d", "60", "-f", "100"]),
    ({"preset": "metallic", "params": {"feedback": 90}}, ["--preset", "metallic", "-f", "90"]),
    ({"preset": "grainy"}, ["--preset", "grainy"]),
]


@pytest.mark.parametrize("keywords, options", SETTINGS, ids=["defaults", "params", "preset+params", "preset"])
def test_process_file_writes_the_commands_bytes(tmp_path, keywords, options):
    inputs = write_corpus(tmp_path / "in", len(FORMATS))
    for path in inputs:
        for extension in ("wav", "flac", path.suffix[1:]):
            ours, theirs = tmp_path / f"ours.{extension}", tmp_path / f"theirs.{extension}"
            frames = quenvale.process_file(path, ours, **keywords)
            command(*options, path, theirs)
            assert content(ours) == content(theirs), (path.name, extension)
            assert frames > 0


def test_process_file_refuses_as_the_command_does(tmp_path):
    broken = tmp_path / "broken.wav"
    good = write_corpus(tmp_path, 1)[0]
    broken.write_bytes(good.read_bytes()[:200])
    existing = tmp_path / "existing.wav"
    existing.write_bytes(b"keep me")
    with pytest.raises(RuntimeError) as raised:
        quenvale.process_file(broken, existing)
    theirs = command(broken, existing, check=False)
    assert theirs.returncode == 1 and str(raised.value) in theirs.stderr
    assert existing.read_bytes() == b"keep me"
    with pytest.raises(RuntimeError, match="folder"):
        quenvale.process_file(good, tmp_path)
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["broken.wav", "existing.wav", good.name])


@pytest.mark.parametrize("jobs", [1, 4, None])
def test_corpus_equals_output_dir(tmp_path, jobs):
    inputs = write_corpus(tmp_path / "in", 30)
    bad = tmp_path / "in" / "not-audio.wav"
    bad.write_text("not audio")
    inputs.insert(7, bad)
    summary = quenvale.process_corpus(inputs, tmp_path / "ours", preset="ringing", params={"delay": 9}, jobs=jobs)
    theirs = command("--preset", "ringing", "-d", "9", "-j", "3", "--output-dir", tmp_path / "theirs", *inputs,
                     check=False)
    assert theirs.returncode == 1
    assert folder_bytes(tmp_path / "ours") == folder_bytes(tmp_path / "theirs")
    assert summary.done == 30 and summary.skipped == 0 and summary.seconds > 0
    [(failed, message)] = summary.failed
    assert failed == str(bad) and message in theirs.stderr
    import soundfile

    assert summary.frames == sum(soundfile.info(p).frames for p in inputs if p != bad)


def test_skip_existing_renders_only_what_is_missing(tmp_path):
    inputs = write_corpus(tmp_path / "in", 12)
    out = tmp_path / "out"
    quenvale.process_corpus(inputs, out)
    before = {p.name: p.stat().st_mtime_ns for p in out.iterdir()}
    missing = sorted(out.iterdir())[3]
    missing.unlink()
    summary = quenvale.process_corpus(inputs, out, skip_existing=True)
    assert (summary.done, summary.skipped) == (1, 11)
    after = {p.name: p.stat().st_mtime_ns for p in out.iterdir()}
    assert {k: v for k, v in after.items() if k != missing.name} == {
        k: v for k, v in before.items() if k != missing.name
    }
    command("--output-dir", tmp_path / "theirs", *inputs)
    assert folder_bytes(out) == folder_bytes(tmp_path / "theirs")
    summary = quenvale.process_corpus(inputs, out)
    assert (summary.done, summary.skipped) == (12, 0)


INTERRUPTED = textwrap.dedent(
    """
    import signal, sys, time
    sys.path.insert(0, sys.argv[1])
    import quenvale
    inputs, out = sys.argv[3:], sys.argv[2]
    handlers = [signal.getsignal(s) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)]
    print("ready", flush=True)
    try:
        quenvale.process_corpus(inputs, out, jobs=2)
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    after = [signal.getsignal(s) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)]
    print("handlers kept" if after == handlers and handlers[0] is signal.default_int_handler else "handlers changed")
    print("distributed imported" if "distributed" in sys.modules else "no distributed")
    """
)


def test_ctrl_c_raises_keyboard_interrupt_and_leaves_nothing_partial(tmp_path):
    inputs = write_corpus(tmp_path / "in", 40, seconds=6, rate=44100, formats=[("flac", "FLAC", "PCM_16", 2)])
    out = tmp_path / "out"
    child = corpus_child(INTERRUPTED, out, inputs)
    try:
        deadline = time.monotonic() + 120
        while not (out.exists() and len(list(out.iterdir())) >= 3) and time.monotonic() < deadline:
            time.sleep(0.01)
        child.send_signal(signal.SIGINT)
        lines = child.communicate(timeout=60)[0].splitlines()
    finally:
        child.kill()
    assert child.returncode == 0, lines
    assert lines[0] == "interrupted", lines
    assert lines[1:] == ["handlers kept", "no distributed"]
    finished = sorted(p.name for p in out.iterdir())
    assert 3 <= len(finished) < len(inputs)
    command("--output-dir", tmp_path / "theirs", *inputs)
    theirs = folder_bytes(tmp_path / "theirs")
    for name, written in folder_bytes(out).items():
        assert written == theirs[name], f"{name} is not what the command writes"


def test_each_failure_names_its_own_reason_while_others_open(tmp_path):
    # libsndfile keeps the reason for a failed open in one global, which a
    # good file opening on another thread resets to "No Error.".
    good = write_corpus(tmp_path / "in", 60, seconds=0.05, formats=[("wav", "WAV", "PCM_16", 2)])
    bad = []
    for i in range(60):
        path = tmp_path / "in" / f"bad-{i:02d}.wav"
        path.write_text("not audio at all")
        bad.append(path)
    inputs = [p for pair in zip(good, bad) for p in pair]
    for _ in range(3):
        summary = quenvale.process_corpus(inputs, tmp_path / "out", jobs=16)
        assert summary.done == 60 and len(summary.failed) == 60
        assert {message.split(": ", 1)[1] for _, message in summary.failed} == {"Format not recognised."}


NO_THREADS = textwrap.dedent(
    """
    import sys
    sys.path.insert(0, sys.argv[1])
    import quenvale
    try:
        quenvale.process_corpus(sys.argv[3:], sys.argv[2], jobs=2)
        print("ran")
    except RuntimeError as error:
        print("refused:", error)
    """
)


def huge_thread_stacks():
    # A stack limit past what memory can hold: glibc, which reads it as the
    # process starts, gives each new thread a stack of that size, so none can start.
    import resource

    resource.setrlimit(resource.RLIMIT_STACK, (1 << 45, resource.RLIM_INFINITY))


def test_corpus_whose_threads_cannot_start_is_refused_clearly(tmp_path):
    if open("/proc/sys/vm/overcommit_memory").read().strip() == "1":
        pytest.skip("memory is overcommitted without limit here: the threads would start")
    inputs = write_corpus(tmp_path / "in", 2, seconds=0.05, formats=[("wav", "WAV", "PCM_16", 2)])
    out = tmp_path / "out"
    child = subprocess.run([sys.executable, "-c", NO_THREADS, str(BUILD / "python"), str(out), *map(str, inputs)],
                           capture_output=True, text=True, timeout=120, preexec_fn=huge_thread_stacks)
    assert child.returncode == 0, child.stderr
    assert child.stdout.startswith("refused: no worker thread could start"), child.stdout
    assert list(out.iterdir()) == []
