# SPDX-License-Identifier: MIT
"""The command's hostile inputs once more through process_file and
process_corpus: crafted header sizes, sizes that mean "unknown", a file cut
short, tags before the container, chained and damaged Ogg. Each comes out as
the command's: the same bytes, or the same refusal with nothing written."""

import struct

import numpy as np
import pytest
import soundfile

import quenvale
from corpus import command, content


def clip(path, frames=1000, channels=2, rate=44100, **format):
    t = np.arange(frames) / rate
    tone = 0.5 * np.sin(2 * np.pi * 440 * t)[:, None] * np.ones(channels)
    soundfile.write(path, tone, rate, **format)
    return path.read_bytes()


def replaced(data, at, value, width):
    return data[:at] + value.to_bytes(width, "little") + data[at + width:]


def wav_with_data_size(folder, size):
    data = clip(folder / "plain.wav", subtype="PCM_16")
    return replaced(data, data.index(b"data") + 4, size, 4)


# Where libsndfile's Wave64 keeps its 64-bit sizes: the header's, the format
# chunk's and the data chunk's.
W64_RIFF, W64_FMT, W64_DATA = 16, 56, 96


def w64_with(folder, field, value):
    return replaced(clip(folder / "plain.w64", subtype="PCM_16"), field, value, 8)


def id3v2(size):
    return b"ID3\x04\x00\x00" + bytes((size >> shift) & 0x7F for shift in (21, 14, 7, 0)) + bytes(size)


def first_audio_page_damaged(data):
    page = data.index(b"OggS")
    while data[page + 6:page + 14] == bytes(8):
        page = data.index(b"OggS", page + 4)
    return data[:page + 200] + bytes([data[page + 200] ^ 0x55]) + data[page + 201:]


CASES = {
    # name: (extension, bytes from a scratch folder)
    "w64_format_chunk_2_to_the_63": ("w64", lambda f: w64_with(f, W64_FMT, 1 << 63)),
    "w64_format_chunk_all_ones": ("w64", lambda f: w64_with(f, W64_FMT, 2**64 - 1)),
    "w64_format_chunk_wrapping_when_aligned": ("w64", lambda f: w64_with(f, W64_FMT, 2**64 - 4)),
    "w64_data_chunk_2_to_the_63": ("w64", lambda f: w64_with(f, W64_DATA, 1 << 63)),
    "w64_header_size_2_to_the_63": ("w64", lambda f: w64_with(f, W64_RIFF, 1 << 63)),
    "wav_data_size_zero": ("wav", lambda f: wav_with_data_size(f, 0)),
    "wav_data_size_all_ones": ("wav", lambda f: wav_with_data_size(f, 0xFFFFFFFF)),
    "wav_data_size_sox_stream_marker": ("wav", lambda f: wav_with_data_size(f, 0x7FFFF000)),
    "wav_data_size_past_the_end": ("wav", lambda f: wav_with_data_size(f, 1 << 20)),
    "wav_cut_short": ("wav", lambda f: clip(f / "plain.wav", subtype="PCM_16")[:-1000]),
    "wav_after_an_id3v2_tag": ("wav", lambda f: id3v2(128) + clip(f / "plain.wav", subtype="PCM_16")),
    "au_offset_inside_its_header": (
        "au", lambda f: replaced(clip(f / "plain.au", subtype="FLOAT"), 4, struct.unpack("<I", b"\0\0\0\6")[0], 4)),
    "adpcm_wav_of_unknown_length": (
        "wav", lambda f: replaced(clip(f / "adpcm.wav", subtype="IMA_ADPCM"),
                                  clip(f / "adpcm.wav", subtype="IMA_ADPCM").index(b"data") + 4, 0, 4)),
    "ogg_chained": ("ogg", lambda f: clip(f / "a.ogg", 30000, subtype="VORBIS") + clip(f / "b.ogg", 50000,
                                                                                          subtype="VORBIS")),
    "ogg_chained_links_differ": ("ogg", lambda f: clip(f / "a.ogg", 30000, subtype="VORBIS") + clip(
        f / "b.ogg", 30000, channels=1, subtype="VORBIS")),
    "ogg_first_audio_page_damaged": ("ogg", lambda f: first_audio_page_damaged(clip(f / "a.ogg", 40000,
                                                                                  subtype="VORBIS"))),
}


def crafted(tmp_path, name):
    extension, make = CASES[name]
    scratch = tmp_path / "scratch"
    scratch.mkdir()
    path = tmp_path / f"{name}.{extension}"
    path.write_bytes(make(scratch))
    return path


@pytest.mark.parametrize("name", CASES)
def test_process_file_gives_what_the_command_gives(tmp_path, name):
    path = crafted(tmp_path, name)
    ours, theirs = tmp_path / "ours.wav", tmp_path / "theirs.wav"
    result = command(path, theirs, check=False)
    if result.returncode == 0:
        assert quenvale.process_file(path, ours) > 0
        assert content(ours) == content(theirs)
        return
    with pytest.raises(RuntimeError) as raised:
        quenvale.process_file(path, ours)
    assert result.returncode == 1 and str(raised.value) in result.stderr, (str(raised.value), result.stderr)
    assert not ours.exists() and not theirs.exists()


def test_process_corpus_gives_what_the_commands_batch_gives(tmp_path):
    paths = []
    for name in CASES:
        (tmp_path / name).mkdir()
        paths.append(crafted(tmp_path / name, name))
    summary = quenvale.process_corpus(paths, tmp_path / "ours", jobs=2)
    result = command("--jobs", "2", "--output-dir", tmp_path / "theirs", *paths, check=False)
    ours = {p.name: content(p) for p in (tmp_path / "ours").iterdir()}
    theirs = {p.name: content(p) for p in (tmp_path / "theirs").iterdir()}
    assert ours == theirs
    assert summary.failed and result.returncode == 1
    for _, message in summary.failed:
        assert message in result.stderr, message
