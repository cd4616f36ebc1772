#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the input fuzzer's seeds into FOLDER: a short clip in every format
and sample depth the command reads, written by libsndfile itself, and the
header forms that writers leave which libsndfile does not write (sizes that
mean "unknown", an ID3v2 tag before RIFF, chained Ogg). Everything is made
here from a formula; nothing comes from elsewhere.

Usage: make_input_seeds.py FOLDER
"""
import ctypes
import ctypes.util
import math
import pathlib
import struct
import sys
import zlib

SF_WRITE = 0x20
FORMATS = {  # name: (major, [subtypes])
    "wav": (0x010000, [0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0010, 0x0011, 0x0012, 0x0013]),
    "aiff": (0x020000, [0x0001, 0x0002, 0x0003, 0x0006, 0x0010, 0x0011]),
    "au": (0x030000, [0x0002, 0x0003, 0x0004, 0x0006, 0x0010, 0x0011]),
    "w64": (0x0B0000, [0x0002, 0x0003, 0x0006]),
    "caf": (0x180000, [0x0002, 0x0003, 0x0006, 0x0007, 0x0010]),
    "rf64": (0x220000, [0x0002, 0x0006]),
    "flac": (0x170000, [0x0001, 0x0002, 0x0003]),
    "ogg": (0x200000, [0x0060]),
    "opus": (0x200000, [0x0064]),
    "mp3": (0x230000, [0x0082]),
}
NAMES = {0x0001: "s8", 0x0002: "s16", 0x0003: "s24", 0x0004: "s32", 0x0005: "u8", 0x0006: "float",
         0x0007: "double", 0x0010: "ulaw", 0x0011: "alaw", 0x0012: "ima", 0x0013: "msadpcm",
         0x0060: "vorbis", 0x0064: "opus", 0x0082: "layer3"}


class Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


def clip(frames, channels, loud=False):
    """A chirp, past full scale when loud, interleaved."""
    scale = 1.6 if loud else 0.7
    values = []
    for i in range(frames):
        sample = scale * math.sin(2 * math.pi * (200 + i) * i / 48000)
        values.extend([sample, -sample][:channels])
    return values


def write(sndfile, path, major, subtype, rate, channels, frames, loud=False):
    info = Info(0, rate, channels, major | subtype, 0, 0)
    handle = sndfile.sf_open(str(path).encode(), SF_WRITE, ctypes.byref(info))
    if not handle:
        return False
    values = clip(frames, channels, loud)
    samples = (ctypes.c_float * len(values))(*values)
    sndfile.sf_writef_float(handle, samples, ctypes.c_int64(frames))
    sndfile.sf_close(handle)
    if path.suffix in (".ogg", ".opus"):
        path.write_bytes(with_serial(path.read_bytes(), zlib.crc32(path.name.encode())))
    return True


def ogg_crc(data):
    """The checksum of an Ogg page: CRC-32, polynomial 0x04C11DB7, unreflected."""
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def with_serial(ogg, serial):
    """The Ogg stream with every page's serial number set to `serial`.

    libsndfile picks a random one, which would make the seeds, and with them
    the fuzzer's fixed-seed run, differ from one run to the next."""
    pages = bytearray(ogg)
    at = 0
    while pages[at:at + 4] == b"OggS" and at + 27 <= len(pages):
        count = pages[at + 26]
        size = 27 + count + sum(pages[at + 27:at + 27 + count])
        pages[at + 14:at + 18] = struct.pack("<I", serial)
        pages[at + 22:at + 26] = bytes(4)
        pages[at + 22:at + 26] = struct.pack("<I", ogg_crc(pages[at:at + size]))
        at += size
    return bytes(pages)


def riff_with_sizes(wav, riff_size, data_size):
    """A copy of a PCM WAV whose RIFF and data sizes are replaced."""
    at = wav.index(b"data")
    return b"RIFF" + struct.pack("<I", riff_size) + wav[8:at + 4] + struct.pack("<I", data_size) + wav[at + 8:]


def id3v2(size):
    """An ID3v2.4 header for a tag of `size` bytes, then the tag's padding."""
    syncsafe = bytes((size >> shift) & 0x7F for shift in (21, 14, 7, 0))
    return b"ID3\x04\x00\x00" + syncsafe + bytes(size)


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    sndfile = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    sndfile.sf_open.restype = ctypes.c_void_p
    sndfile.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
    sndfile.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    sndfile.sf_close.argtypes = [ctypes.c_void_p]

    written = []
    for name, (major, subtypes) in FORMATS.items():
        rate = 48000 if name == "opus" else 44100
        for subtype in subtypes:
            for channels in (1, 2):
                path = folder / f"{name}-{NAMES[subtype]}-{channels}ch.{name}"
                if write(sndfile, path, major, subtype, rate, channels, 600):
                    written.append(path)
    for name, subtype in (("ogg", 0x0060), ("opus", 0x0064)):
        path = folder / f"{name}-loud.{name}"
        if write(sndfile, path, FORMATS[name][0], subtype, 48000, 2, 2000, loud=True):
            written.append(path)

    # A second link for chains: another stream (its own serial number) of another length.
    link = folder / "ogg-link.ogg"
    write(sndfile, link, FORMATS["ogg"][0], 0x0060, 44100, 2, 900)
    second_link = link.read_bytes()
    link.unlink()

    wav = (folder / "wav-s16-2ch.wav").read_bytes()
    crafted = {
        "wav-sizes-all-ones.wav": riff_with_sizes(wav, 0xFFFFFFFF, 0xFFFFFFFF),
        "wav-sizes-zero.wav": riff_with_sizes(wav, 0, 0),
        "wav-sizes-sox-stream.wav": riff_with_sizes(wav, 0x7FFFF000 + 36, 0x7FFFF000),
        "wav-size-too-large.wav": riff_with_sizes(wav, 0x10000, 0x10000 - 36),
        "wav-after-id3.wav": id3v2(100) + wav,
        "ogg-chained.ogg": (folder / "ogg-vorbis-2ch.ogg").read_bytes() + second_link,
        "ogg-chained-other-rate.ogg": (folder / "ogg-vorbis-2ch.ogg").read_bytes() +
        (folder / "ogg-loud.ogg").read_bytes(),
        "ogg-chained-other-channels.ogg": (folder / "ogg-vorbis-2ch.ogg").read_bytes() +
        (folder / "ogg-vorbis-1ch.ogg").read_bytes(),
        "mp3-after-id3.mp3": id3v2(300) + (folder / "mp3-layer3-2ch.mp3").read_bytes(),
        "empty": b"",
    }
    for name, data in crafted.items():
        (folder / name).write_bytes(data)
    print(f"wrote {len(written) + len(crafted)} seeds to {folder}")


if __name__ == "__main__":
    main()
