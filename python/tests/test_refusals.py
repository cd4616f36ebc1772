# SPDX-License-Identifier: MIT
"""Everything the module refuses, with the exception and what it says."""

import numpy as np
import pytest

import quenvale


def effect():
    return quenvale.Effect()


stereo = np.zeros((100, 2), dtype=np.int16)
state = quenvale.Effect().state

CASES = [
    # (what is done, exception, words the message holds)
    (lambda: effect().process([[0, 0]] * 4), TypeError, "not list"),
    (lambda: effect().process(np.zeros((10, 2), dtype=np.int32)), TypeError, "int32"),
    (lambda: effect().process(np.zeros((10, 2), dtype=">i2")), TypeError, "native byte order"),
    (lambda: effect().process(np.zeros((10, 2), dtype=object)), TypeError, "object"),
    (lambda: effect().process(np.zeros((10, 2), dtype=np.complex64)), TypeError, "complex64"),
    (lambda: effect().process(np.zeros((10, 3), dtype=np.float32)), ValueError, "(10, 3)"),
    (lambda: effect().process(np.zeros((4, 10), dtype=np.float32)), ValueError, "(4, 10)"),
    (lambda: effect().process(np.zeros((2, 5, 2), dtype=np.int16)), ValueError, "(2, 5, 2)"),
    (lambda: effect().process(np.zeros((), dtype=np.int16)), ValueError, "()"),
    (lambda: effect().process(np.zeros((2, 2), dtype=np.int16)), ValueError, "layout='planar'"),
    (lambda: effect().process(np.zeros((1, 2), dtype=np.int16)), ValueError, "layout='interleaved'"),
    (lambda: effect().process(np.zeros((2, 1), dtype=np.int16)), ValueError, "reads as interleaved and as planar"),
    (lambda: effect().process(stereo, layout="rows"), ValueError, "'interleaved' or 'planar'"),
    (lambda: effect().process(np.zeros((5, 2), dtype=np.int16), layout="planar"), ValueError, "(2, frames)"),
    (lambda: effect().process(np.zeros((2, 5), dtype=np.int16), layout="interleaved"), ValueError,
     "audio: an interleaved array is (frames, 1) or (frames, 2), not (2, 5)"),
    (lambda: effect().process(stereo, out=np.zeros((100, 2), dtype=np.float32)), TypeError, "int16 like the input"),
    (lambda: effect().process(stereo, out=np.zeros((2, 100), dtype=np.int16)), ValueError, "(100, 2)"),
    (lambda: effect().process(stereo, out=[0] * 200), TypeError, "out"),
    (lambda: effect().process(), TypeError, "missing 1 required argument: 'audio'"),
    (lambda: effect().process(stereo, stereo), TypeError, "takes 1 positional argument but 2 were given"),
    (lambda: effect().process(stereo, audio=stereo), TypeError, "multiple values for argument 'audio'"),
    (lambda: effect().process(stereo, output=stereo), TypeError, "unexpected keyword argument 'output'"),
    (lambda: quenvale.Effect.process(object(), stereo), TypeError, "Effect"),
    (lambda: quenvale.Effect(delay=0), ValueError, "delay = 0 is outside its range 1..90"),
    (lambda: quenvale.Effect(feedback=128), ValueError, "feedback = 128 is outside its range 0..127"),
    (lambda: quenvale.Effect(offset=10**30), ValueError, "offset = 1000000000000000000000000000000 is outside"),
    (lambda: quenvale.Effect(threshold_gain=2.0), TypeError, "threshold_gain must be an integer, not float"),
    (lambda: quenvale.Effect(replacement_level=True), TypeError, "must be an integer, not bool"),
    (lambda: quenvale.Effect(volume=3), TypeError, "volume"),
    (lambda: setattr(effect(), "delay", 91), ValueError, "delay = 91 is outside its range 1..90"),
    (lambda: setattr(effect(), "offset", -1), ValueError, "offset = -1 is outside its range 0..100"),
    (lambda: setattr(effect(), "delay", "20"), TypeError, "delay must be an integer, not str"),
    (lambda: quenvale.Effect.from_preset("loud"), ValueError, "no preset named 'loud'; the presets are fold"),
    (lambda: effect().set_state({}), ValueError, "'parameters'"),
    (lambda: effect().set_state({**state, "lines": state["lines"][:, :10]}), ValueError, "(2, 3000)"),
    (lambda: effect().set_state({**state, "lines": state["lines"].astype(np.int32)}), ValueError, "int16"),
    (lambda: effect().set_state({**state, "positions": (0, 40000)}), ValueError,
     "state: the right position = 40000 is outside the ring 0..2999"),
    (lambda: effect().set_state({**state, "positions": (-1, 0)}), ValueError, "the left position = -1 is outside"),
    (lambda: effect().set_state({**state, "positions": (0,)}), ValueError, "'positions' must be a pair"),
    (lambda: effect().set_state({**state, "positions": (0, "1")}), TypeError, "right position must be an integer"),
    (lambda: effect().set_state({**state, "parameters": {**state["parameters"], "delay": 1.5}}), TypeError, "delay"),
    (lambda: effect().set_state({**state, "parameters": {**state["parameters"], "delay": -5}}), ValueError,
     "delay = -5 is outside its range 1..90"),
    (lambda: effect().set_state({**state, "parameters": {**state["parameters"], "feedback": 500}}), ValueError,
     "feedback = 500 is outside its range 0..127"),
    (lambda: effect().set_state({**state, "parameters": {**state["parameters"], "wet": 1}}), ValueError,
     "no parameter named 'wet'"),
    (lambda: effect().set_state({**state, "parameters": {"delay": 1}}), ValueError,
     "state: parameter 'threshold_gain' is missing"),
    (lambda: effect().set_state({**state, "parameters": [1, 2]}), TypeError, "'parameters' must be a dict"),
    (lambda: effect().set_state({**state, "extra": 1}), ValueError, "unknown entry 'extra'"),
    (lambda: effect().set_state({"parameters": state["parameters"], "positions": (0, 0)}), ValueError,
     "'lines' is missing"),
    (lambda: effect().set_state({**state, "lines": state["lines"].tolist()}), TypeError,
     "'lines' must be a numpy array"),
    (lambda: effect().set_state([state]), TypeError, "expected a dict as Effect.state gives, not list"),
    (lambda: quenvale.Effect(wet=3), TypeError,
     "Effect() got an unexpected keyword argument 'wet'; the parameters are delay, threshold_gain"),
    (lambda: quenvale.Effect(1, 2, 3, 4, 5, 6), TypeError, "Effect() takes at most 5 arguments (6 given)"),
    (lambda: quenvale.Effect(20, delay=20), TypeError, "Effect() got multiple values for argument 'delay'"),
    (lambda: quenvale.Effect.from_preset(None), TypeError, "a preset is named by a str, not NoneType; the presets are"),
    (lambda: quenvale.process_file("a.wav", "b.wav", preset=3), TypeError, "a preset is named by a str, not int"),
    (lambda: quenvale.process_file("a\0.wav", "b.wav"), ValueError, "holds a NUL byte"),
    (lambda: quenvale.process_file(3, "b.wav"), TypeError, "input must be a str, bytes or os.PathLike path, not int"),
    (lambda: quenvale.process_corpus("a.wav", "out"), TypeError, "not one str; for one file pass [path]"),
    (lambda: quenvale.process_corpus(["a.wav"], "out", client="tcp://127.0.0.1:1"), TypeError,
     "client must be a distributed.Client or None, not str; distributed.Client('tcp://127.0.0.1:1') connects"),
    (lambda: quenvale.process_batch(stereo), ValueError, "(clips, 2, frames)"),
    (lambda: quenvale.process_batch("clips"), TypeError, "not str"),
    (lambda: quenvale.process_batch([stereo, np.zeros(3, dtype=np.uint8)]), TypeError, "clip 1: expected int16"),
    (lambda: quenvale.process_batch([stereo], jobs=0), ValueError, "jobs must be 1 or more, not 0"),
    (lambda: quenvale.process_batch([stereo], jobs=2.5), TypeError, "jobs must be an integer"),
    (lambda: quenvale.process_batch([stereo], {"dealy": 3}), ValueError, "no parameter named 'dealy'"),
    (lambda: quenvale.process_batch([stereo, stereo], [{}, {"delay": 0}]), ValueError, "clip 1: delay = 0"),
    (lambda: quenvale.process_batch([stereo], [{}, {}]), ValueError, "2 mappings for 1 clips"),
    (lambda: quenvale.process_batch([stereo], np.zeros((1, 4), int)), ValueError, "(1, 5)"),
    (lambda: quenvale.process_batch([stereo], np.zeros((1, 5), float)), TypeError, "integer array"),
    (lambda: quenvale.process_batch([stereo], np.array([[20, 2, 8, 32, 101]])), ValueError, "clip 0: offset = 101"),
    (lambda: quenvale.process_file("a.wav", "b.wav", params={"delay": 100}), ValueError, "delay = 100"),
    (lambda: quenvale.process_file("a.wav", "b.wav", preset="none"), ValueError, "no preset named 'none'"),
    (lambda: quenvale.process_corpus(["x/a.wav", "y/a.wav"], "out"), ValueError, "would both be written to"),
]


@pytest.mark.parametrize("action, exception, words", CASES, ids=[f"{c[1].__name__}:{c[2]}" for c in CASES])
def test_refused(action, exception, words, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(exception) as raised:
        action()
    assert words in str(raised.value)
    assert not any(tmp_path.iterdir()), "a refusal wrote a file"


def test_read_only_out_is_refused():
    out = np.zeros((100, 2), np.int16)
    out.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        effect().process(stereo, out=out)
