# SPDX-License-Identifier: MIT
"""Files and corpora through the quenvale command's own file code."""

import dataclasses
import os
import time

from . import _core


@dataclasses.dataclass
class CorpusSummary:
    """What process_corpus did: files written, skipped and failed (each with its
    message), the frames rendered and the seconds it took."""

    done: int
    skipped: int
    failed: list  # of (input, message)
    frames: int
    seconds: float


def process_file(input, output, *, params=None, preset=None):
    """Renders the audio file `input` into `output`, byte for byte as
    `quenvale [OPTIONS] INPUT OUTPUT` does: anything libsndfile reads in,
    16-bit stereo in the format OUTPUT's extension names out, and OUTPUT
    replaced only once the new content is complete. `preset` names a starting
    point, `params` (a mapping of names to values) overrides it. Returns the
    frames rendered; raises RuntimeError with the command's message when the
    file fails, KeyboardInterrupt on Ctrl-C (nothing is written then)."""
    parameters = _core.file_parameters(params, preset)
    [(error, frames)] = _core.process_files([os.fspath(input)], [os.fspath(output)], parameters, 1)
    if error is not None:
        raise RuntimeError(error)
    return frames


def _render_one(input, output, parameters):
    """One file of a corpus, as a task on a Dask worker."""
    [result] = _core.process_files([input], [output], parameters, 1)
    return result


def process_corpus(inputs, output_dir, *, params=None, preset=None, client=None, jobs=None, skip_existing=False):
    """Renders every input into `output_dir` (made if missing) under the name
    `quenvale --output-dir` gives it, each output byte for byte the command's.
    With `client` None the files run on `jobs` local threads (default: one per
    processor); with a distributed.Client, as one task per file on the
    cluster's workers, which must see the same paths. A file that fails is
    listed in the summary and the others go on; with `skip_existing`, outputs
    already complete from an earlier run are left as they are. Ctrl-C raises
    KeyboardInterrupt once the files in work are abandoned: finished outputs
    stay, no unfinished one is written."""
    started = time.monotonic()
    inputs = [os.fspath(path) for path in inputs]
    output_dir = os.fspath(output_dir)
    parameters = _core.file_parameters(params, preset)
    outputs = _core.corpus_outputs(inputs, output_dir)
    os.makedirs(output_dir, exist_ok=True)
    # The writer renames only complete files into place, so an output that
    # exists under its name is complete.
    todo = [i for i, output in enumerate(outputs) if not (skip_existing and os.path.isfile(output))]
    if client is None:
        results = _core.process_files([inputs[i] for i in todo], [outputs[i] for i in todo], parameters, jobs)
    else:
        results = _on_cluster(client, [inputs[i] for i in todo], [outputs[i] for i in todo], parameters)
    failed = [(inputs[i], error) for i, (error, _) in zip(todo, results) if error is not None]
    return CorpusSummary(
        done=len(todo) - len(failed),
        skipped=len(inputs) - len(todo),
        failed=failed,
        frames=sum(frames for _, frames in results),
        seconds=time.monotonic() - started,
    )


def _on_cluster(client, inputs, outputs, parameters):
    import distributed  # only here: the local path needs no Dask

    futures = [
        client.submit(_render_one, input, output, parameters, pure=False) for input, output in zip(inputs, outputs)
    ]
    try:
        distributed.wait(futures)
        return [future.result() for future in futures]
    except BaseException:
        # Interrupted or the cluster failed: files in work finish or vanish
        # whole on the workers; nothing more is started.
        client.cancel(futures)
        raise
