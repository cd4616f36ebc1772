# SPDX-License-Identifier: MIT
"""Paths as callers hold them: str, bytes and os.PathLike, names that are not
UTF-8 (as os.listdir and glob give them, with surrogate escapes), relative
names, and the OSError that says why the system refused one."""

import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

import quenvale
from conftest import COMMAND
from corpus import folder_bytes, write_corpus

RAW = b"caf\xe9 \xff"  # Latin-1 and a byte no encoding gives: not UTF-8


class BytesPath:
    """An os.PathLike whose path is bytes."""

    def __init__(self, path):
        self.path = os.fsencode(path)

    def __fspath__(self):
        return self.path


# (how the caller holds a name, from its bytes)
FORMS = [
    ("str with surrogate escapes", os.fsdecode),
    ("bytes", lambda raw: raw),
    ("pathlib.Path", lambda raw: pathlib.Path(os.fsdecode(raw))),
    ("os.PathLike of bytes", BytesPath),
]


@pytest.fixture
def raw_folder(tmp_path):
    """A folder whose own name and whose one input's name are not UTF-8, with
    the command's output for that input; the test runs inside tmp_path."""
    folder = os.path.join(os.fsencode(tmp_path), RAW)
    os.mkdir(folder)
    [made] = write_corpus(tmp_path / "made", 1, formats=[("flac", "FLAC", "PCM_16", 2)])
    source = os.path.join(folder, RAW + b".flac")
    shutil.move(os.fsencode(made), source)
    subprocess.run([os.fsencode(COMMAND), "--output-dir", os.path.join(folder, b"theirs"), source], check=True,
                   capture_output=True, timeout=300)
    return folder, source


@pytest.mark.parametrize("form", [f for _, f in FORMS], ids=[n for n, _ in FORMS])
def test_any_name_in_any_form(raw_folder, form):
    folder, source = raw_folder
    theirs = (os.path.join(folder, b"theirs", RAW + b".flac"))
    output = os.path.join(folder, RAW + b" out.flac")
    assert quenvale.process_file(form(source), form(output)) > 0
    assert pathlib.Path(os.fsdecode(output)).read_bytes() == pathlib.Path(os.fsdecode(theirs)).read_bytes()
    out_dir = os.path.join(folder, RAW + b" folded")
    summary = quenvale.process_corpus([form(source)], form(out_dir))
    assert (summary.done, summary.failed) == (1, [])
    assert folder_bytes(os.fsdecode(out_dir)) == folder_bytes(os.fsdecode(os.path.join(folder, b"theirs")))


@pytest.mark.parametrize("form", [f for _, f in FORMS], ids=[n for n, _ in FORMS])
def test_a_failure_names_the_file_as_it_is(raw_folder, form):
    folder, _ = raw_folder
    broken = os.path.join(folder, RAW + b" broken.wav")
    with open(broken, "wb") as file:
        file.write(b"not audio")
    summary = quenvale.process_corpus([form(broken)], os.path.join(folder, b"out"))
    [(failed, message)] = summary.failed
    assert os.fsencode(failed) == broken and message.startswith(os.fsdecode(broken) + ": ")
    with pytest.raises(RuntimeError) as raised:
        quenvale.process_file(form(broken), os.path.join(folder, b"out.wav"))
    assert str(raised.value).startswith(os.fsdecode(broken) + ": ")


def test_relative_names_are_the_callers(tmp_path, monkeypatch):
    write_corpus(tmp_path / "corpus", 3, formats=[("wav", "WAV", "PCM_16", 2)])
    monkeypatch.chdir(tmp_path)
    inputs = sorted(str(p.relative_to(tmp_path)) for p in (tmp_path / "corpus").iterdir())
    first = quenvale.process_corpus(inputs, "rel_out")
    again = quenvale.process_corpus(inputs, pathlib.Path("rel_out"), skip_existing=True)
    assert (first.done, again.done, again.skipped) == (3, 0, 3)
    assert sorted(p.name for p in (tmp_path / "rel_out").iterdir()) == sorted(pathlib.Path(p).name for p in inputs)
    assert [p for p, _ in quenvale.process_corpus(["corpus/none.wav"], "rel_out").failed] == ["corpus/none.wav"]


# (what fails, the exception the system's reason makes it)
REFUSED = [
    ("a missing input", lambda d, good: quenvale.process_file(d / "none.wav", d / "out.wav"), FileNotFoundError),
    ("an output in a missing folder", lambda d, good: quenvale.process_file(good, d / "none" / "out.wav"),
     FileNotFoundError),
    ("an input in no folder", lambda d, good: quenvale.process_file(good / "x.wav", d / "out.wav"),
     NotADirectoryError),
    ("an input that is a folder", lambda d, good: quenvale.process_file(d, d / "out.wav"), RuntimeError),
]


@pytest.mark.parametrize("action, exception", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_the_systems_reason_picks_the_oserror(tmp_path, action, exception):
    [good] = write_corpus(tmp_path, 1, formats=[("wav", "WAV", "PCM_16", 2)])
    with pytest.raises(exception) as raised:
        action(tmp_path, good)
    assert type(raised.value) is exception
    assert str(tmp_path) in str(raised.value)
    assert sorted(tmp_path.iterdir()) == [good]


UNREADABLE = """
import os, sys
sys.path.insert(0, sys.argv[1])
import quenvale
try:
    quenvale.process_file(sys.argv[2], sys.argv[3])
except PermissionError as error:
    print("PermissionError", error)
"""


def test_a_file_that_may_not_be_read_is_a_permission_error():
    from conftest import BUILD

    # A folder of its own that another user may enter (pytest's are closed
    # to others): as root every file may be read, so the reader is nobody.
    folder = pathlib.Path(tempfile.mkdtemp())
    try:
        folder.chmod(0o777)
        [good] = write_corpus(folder, 1, formats=[("wav", "WAV", "PCM_16", 2)])
        good.chmod(0)
        # The package too, since the build tree may lie in a folder only root may enter.
        package = folder / "package"
        shutil.copytree(BUILD / "python" / "quenvale", package / "quenvale")
        as_nobody = (lambda: os.setuid(65534)) if os.geteuid() == 0 else None
        run = subprocess.run(["/usr/bin/python3", "-c", UNREADABLE, str(package), str(good),
                              str(folder / "out.wav")], capture_output=True, text=True, timeout=120,
                             preexec_fn=as_nobody)
        assert run.stdout.startswith(f"PermissionError [Errno 13] {good}: Permission denied"), run.stdout + run.stderr
    finally:
        shutil.rmtree(folder)
