# SPDX-License-Identifier: MIT
"""Where a file system has no unnamed files (O_TMPFILE), each output is
written under a hidden name first; a writer killed mid-file leaves that
behind. A rerun of the corpus removes those, never one still being written."""

import os
import pathlib
import signal
import textwrap
import time

import quenvale
from corpus import command, corpus_child, folder_bytes, write_corpus

# A writer as on NFS or FUSE: a seccomp filter makes every O_TMPFILE open
# fail with EOPNOTSUPP before the module starts a thread.
WRITER = textwrap.dedent(
    """
    import ctypes, struct, sys
    sys.path.insert(0, sys.argv[1])
    O_TMPFILE_BIT, EOPNOTSUPP, SYS_OPENAT = 0o20000000, 95, 257
    def statement(code, k, jt=0, jf=0):
        return struct.pack("HBBI", code, jt, jf, k)
    program = b"".join([
        statement(0x20, 4), statement(0x15, 0xC000003E, 1, 0), statement(0x06, 0x7FFF0000),  # x86-64 only
        statement(0x20, 0), statement(0x15, SYS_OPENAT, 0, 3),                              # openat
        statement(0x20, 32), statement(0x54, O_TMPFILE_BIT), statement(0x15, O_TMPFILE_BIT, 1, 0),
        statement(0x06, 0x7FFF0000), statement(0x06, 0x00050000 | EOPNOTSUPP),
    ])
    buffer = ctypes.create_string_buffer(program)
    class Program(ctypes.Structure):
        _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]
    libc = ctypes.CDLL(None, use_errno=True)
    fprog = Program(len(program) // 8, ctypes.addressof(buffer))
    assert libc.prctl(38, 1, 0, 0, 0) == 0 and libc.prctl(22, 2, ctypes.byref(fprog), 0, 0) == 0
    import quenvale
    print("ready", flush=True)
    quenvale.process_corpus(sys.argv[3:], sys.argv[2], jobs=2)
    """
)


def hidden(folder):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(".quenvale-"))


def stopped_mid_file(writer, out):
    """Stops `writer` while it has files in work (its hidden ones in `out`); returns their names."""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        if out.exists() and hidden(out):
            writer.send_signal(signal.SIGSTOP)
            if hidden(out):
                return hidden(out)
            writer.send_signal(signal.SIGCONT)
        time.sleep(0.005)
    raise AssertionError("no hidden file was seen: the writer used unnamed files")


def test_a_rerun_removes_only_what_a_dead_writer_left(tmp_path):
    inputs = write_corpus(tmp_path / "in", 12, seconds=4, rate=44100, formats=[("flac", "FLAC", "PCM_16", 2)])
    writer = corpus_child(WRITER, tmp_path / "out", inputs)
    out = tmp_path / "out"
    try:
        in_work = stopped_mid_file(writer, out)
        quenvale.process_corpus(inputs, out, skip_existing=True)
        assert set(in_work) <= set(hidden(out)), "a file still being written was removed"
        writer.kill()
        writer.wait(timeout=60)
    finally:
        writer.kill()
        writer.wait()
    assert set(in_work) <= set(hidden(out)), "the killed writer's files are there to remove"
    summary = quenvale.process_corpus(inputs, out, skip_existing=True)
    assert summary.failed == [] and summary.done + summary.skipped == len(inputs)
    assert hidden(out) == []
    command("--output-dir", tmp_path / "theirs", *inputs)
    assert folder_bytes(out) == folder_bytes(tmp_path / "theirs")


def test_other_hidden_names_are_left_alone(tmp_path):
    # Only the writer's own pattern is its to remove: .quenvale- and 8 hex digits.
    [good] = write_corpus(tmp_path / "in", 1, formats=[("wav", "WAV", "PCM_16", 2)])
    out = tmp_path / "out"
    out.mkdir()
    kept = [".quenvale-ready", ".quenvale-0123456", ".quenvale-0123456789", ".quenvale-ABCDEF01", "quenvale-01234567"]
    for name in kept:
        (out / name).write_bytes(b"theirs")
    os.mkdir(out / ".quenvale-89abcdef")
    quenvale.process_corpus([good], out)
    assert sorted(p.name for p in out.iterdir()) == sorted([*kept, ".quenvale-89abcdef", good.name])
    assert pathlib.Path(out / kept[0]).read_bytes() == b"theirs"
