# SPDX-License-Identifier: MIT
"""Shapes that read both ways ((1, 1), (1, 2), (2, 1), (2, 2)): decided by a
call's layout=, by the Effect's layout (given, or the stream's last call's),
by a batch's other clips; streams of real files in short blocks."""

import pickle

import numpy as np
import pytest

import quenvale
from reference import Reference, to_real

DEFAULTS = [p.default for p in quenvale.parameters()]


def stereo_of(block, planar):
    """The interleaved stereo the core sees from `block` read in a layout."""
    frames = block.T if planar else block
    return np.repeat(frames, 2, axis=1) if frames.shape[1] == 1 else frames


def square(rng, shape):
    return rng.integers(-32768, 32768, shape).astype(np.int16)


# (Effect's layout, the block before, the ambiguous block's shape, the call's layout=, how it reads)
DECISIONS = [
    ("planar", None, (2, 2), None, "planar"),
    ("interleaved", None, (1, 2), None, "interleaved"),
    (None, (100, 2), (2, 2), None, "interleaved"),
    (None, (100, 2), (1, 2), None, "interleaved"),
    (None, (2, 100), (1, 2), None, "planar"),
    (None, (100, 1), (2, 1), None, "interleaved"),
    (None, (1, 100), (1, 1), None, "planar"),
    ("interleaved", (2, 100), (2, 2), None, "planar"),  # the stream's last call, over the given one
    ("planar", None, (2, 2), "interleaved", "interleaved"),  # the call's own, over the Effect's
    (None, (100, 2), (2, 1), "planar", "planar"),
]


@pytest.mark.parametrize("given, before, shape, said, reads", DECISIONS)
def test_ambiguous_shape_reads_as_decided(rng, given, before, shape, said, reads):
    effect = quenvale.Effect(layout=given)
    reference = Reference(DEFAULTS)
    if before is not None:
        block = square(rng, before)
        effect.process(block)
        reference.render(stereo_of(block, before[0] <= 2 and before[1] > 2))
    block = square(rng, shape)
    result = effect.process(block, layout=said)
    expected = reference.render(stereo_of(block, reads == "planar"))
    np.testing.assert_array_equal(result, expected.T if reads == "planar" else expected)
    assert effect.layout == reads


def test_the_layout_carries_over_copies_and_state_and_stays_on_reset(rng):
    effect = quenvale.Effect()
    effect.process(square(rng, (2, 50)))
    effect.reset()
    assert effect.layout == "planar" and effect.state["layout"] == "planar"
    copy = pickle.loads(pickle.dumps(effect))
    assert copy.process(square(rng, (2, 2))).shape == (2, 2) and copy.layout == "planar"
    # A state as older versions gave it, without 'layout', decides nothing.
    older = {k: v for k, v in effect.state.items() if k != "layout"}
    fresh = quenvale.Effect(layout="interleaved")
    fresh.set_state(older)
    assert fresh.layout is None
    effect.layout = None
    with pytest.raises(ValueError, match=r"\(2, 2\) reads as interleaved and as planar; pass layout='interleaved' or "
                                         r"layout='planar' to this call or to Effect\(layout=...\)"):
        effect.process(np.zeros((2, 2), np.float32))


@pytest.mark.parametrize("action, message", [
    (lambda: quenvale.Effect(layout="rows"), "'interleaved' or 'planar', not 'rows'"),
    (lambda: setattr(quenvale.Effect(), "layout", 2), "'interleaved' or 'planar', not 2"),
    (lambda: quenvale.Effect().set_state({**quenvale.Effect().state, "layout": "rows"}), "not 'rows'"),
    (lambda: quenvale.process_batch([np.zeros((2, 2))], layout="rows"), "not 'rows'"),
    (lambda: quenvale.process_batch([np.zeros((2, 2), np.int16)]), "clip 0: shape (2, 2) reads as interleaved and "
                                                                    "as planar; pass layout='interleaved' or "
                                                                    "layout='planar' to process_batch"),
    (lambda: quenvale.process_batch([np.zeros((9, 2), np.int16), np.zeros((2, 9), np.int16),
                                     np.zeros((1, 1), np.int16)]), "clip 2: shape (1, 1) reads"),
    (lambda: quenvale.process_batch(np.zeros((3, 2, 5), np.int16), layout="interleaved"), "(clips, frames, 2)"),
])
def test_layout_refusals(action, message):
    with pytest.raises(ValueError) as raised:
        action()
    assert message in str(raised.value)


# (the list's clips' shapes, layout=, how the ambiguous (2, 2) at the end reads)
BATCHES = [
    ([(300, 2), (7, 1)], None, "interleaved"),
    ([(2, 300), (1, 7)], None, "planar"),
    ([(300, 2), (2, 300)], "planar", None),  # every clip as said; (300, 2) cannot read as planar
    ([(2, 300), (1, 7)], "interleaved", None),
    ([(5, 2)], "interleaved", "interleaved"),
    ([], "planar", "planar"),
]


@pytest.mark.parametrize("shapes, said, reads", BATCHES)
def test_batch_decides_ambiguous_clips(rng, shapes, said, reads):
    clips = [square(rng, shape) for shape in shapes] + [square(rng, (2, 2))]
    if reads is None:
        with pytest.raises(ValueError, match="clip 0: a"):
            quenvale.process_batch(clips, layout=said)
        return
    results = quenvale.process_batch(clips, layout=said)
    expected = Reference(DEFAULTS).render(stereo_of(clips[-1], reads == "planar"))
    np.testing.assert_array_equal(results[-1], expected.T if reads == "planar" else expected)


def test_batch_array_interleaved_is_the_planar_one_transposed(rng):
    planar = square(rng, (4, 2, 999))
    interleaved = np.ascontiguousarray(planar.transpose(0, 2, 1))
    result = quenvale.process_batch(interleaved, layout="interleaved", jobs=2)
    assert result.shape == (4, 999, 2)
    np.testing.assert_array_equal(result, quenvale.process_batch(planar).transpose(0, 2, 1))


@pytest.mark.parametrize("extra", [1, 2])
@pytest.mark.parametrize("channels, dtype, fmt", [
    (2, "float32", "WAV"), (2, "int16", "FLAC"), (1, "float32", "FLAC"), (1, "float64", "WAV"),
])
def test_soundfile_blocks_stream_a_file_of_any_length(tmp_path, rng, extra, channels, dtype, fmt):
    soundfile = pytest.importorskip("soundfile")
    frames = 3 * 1024 + extra
    samples = rng.integers(-32768, 32768, (frames, channels)).astype(np.int16)
    path = tmp_path / f"clip.{fmt.lower()}"
    soundfile.write(path, samples, 44100, format=fmt, subtype="PCM_16")
    effect = quenvale.Effect()
    rendered = [effect.process(block) for block in soundfile.blocks(path, blocksize=1024, dtype=dtype, always_2d=True)]
    assert [len(block) for block in rendered] == [1024, 1024, 1024, extra]
    whole = np.concatenate(rendered)
    expected = Reference(DEFAULTS).render(np.repeat(samples, 2 // channels, axis=1))
    real = expected if dtype == "int16" else to_real(expected, np.dtype(dtype).type)
    np.testing.assert_array_equal(whole, real)
