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


def _file_name(path, what):
    """`path` (str, bytes or os.PathLike, any bytes in it) as the bytes the
    system takes, so that a name that is not UTF-8 reaches the file code as it is."""
    try:
        name = os.fsencode(path)
    except TypeError:
        raise TypeError(f"{what} must be a str, bytes or os.PathLike path, not {type(path).__name__}") from None
    if b"\0" in name:
        raise ValueError(f"{what} {os.fsdecode(name)!r} holds a NUL byte, which no file name can")
    return name


def _where_the_caller_stands(name):
    """A relative name joined to the caller's folder, unnormalised (a/../b
    means what the system makes of it), so that a worker elsewhere finds the same file."""
    return name if os.path.isabs(name) else os.path.join(os.getcwdb(), name)


def _file_error(message, code):
    """The exception for a file that failed: OSError, so FileNotFoundError,
    PermissionError and the like, where the system said why."""
    return OSError(code, message) if code else RuntimeError(message)


def process_file(input, output, *, params=None, preset=None):
    """Renders the audio file `input` into `output`, byte for byte as
    `quenvale [OPTIONS] INPUT OUTPUT` does: anything libsndfile reads in,
    16-bit stereo in the format OUTPUT's extension names out, and OUTPUT
    replaced only once the new content is complete. `preset` names a starting
    point, `params` (a mapping of names to values) overrides it. Paths are str,
    bytes or os.PathLike. Returns the frames rendered; raises the OSError
    subclass of the system's reason (FileNotFoundError, PermissionError, ...)
    or RuntimeError with the command's message when the file fails,
    KeyboardInterrupt on Ctrl-C (nothing is written then)."""
    parameters = _core.file_parameters(params, preset)
    names = [_file_name(input, "input")], [_file_name(output, "output")]
    [(error, frames)] = _core.process_files(*names, parameters, 1)
    if error is not None:
        raise _file_error(*error)
    return frames


def _render_one(input, output, parameters):
    """One file of a corpus, as a task on a Dask worker."""
    [result] = _core.process_files([input], [output], parameters, 1)
    return result


def process_corpus(inputs, output_dir, *, params=None, preset=None, client=None, jobs=None, skip_existing=False):
    """Renders every input into `output_dir` (made if missing) under the name
    `quenvale --output-dir` gives it, each output byte for byte the command's.
    Paths are str, bytes or os.PathLike, relative ones taken from the caller's
    folder. With `client` None the files run on `jobs` local threads (default:
    one per processor the process may use); with a distributed.Client, as one
    task per file on the cluster's workers, which must see the same paths. A
    file that fails, or whose task the cluster gives up on, is listed in the
    summary and the others go on; with `skip_existing`, outputs already
    complete from an earlier run are left as they are. Hidden files that a
    writer killed mid-file left are removed. Ctrl-C raises KeyboardInterrupt
    once the files in work are abandoned: finished outputs stay, no unfinished
    one is written."""
    started = time.monotonic()
    if isinstance(inputs, (str, bytes, os.PathLike)):
        raise TypeError(f"inputs must be a list of paths, not one {type(inputs).__name__}; for one file pass [path]")
    given = [os.fspath(path) if isinstance(path, os.PathLike) else path for path in inputs]
    names = [_where_the_caller_stands(_file_name(path, "input")) for path in given]
    folder = _where_the_caller_stands(_file_name(output_dir, "output_dir"))
    parameters = _core.file_parameters(params, preset)
    if client is not None:
        _check_client(client)
    outputs = _core.corpus_outputs(names, folder)
    os.makedirs(folder, exist_ok=True)
    _core.remove_abandoned(folder)
    # The writer renames only complete files into place, so an output that
    # exists under its name is complete.
    todo = [i for i, output in enumerate(outputs) if not (skip_existing and os.path.isfile(output))]
    if client is None:
        results = _core.process_files([names[i] for i in todo], [outputs[i] for i in todo], parameters, jobs)
    else:
        results = _on_cluster(client, [names[i] for i in todo], [outputs[i] for i in todo], parameters)
    failed = [(given[i], error[0]) for i, (error, _) in zip(todo, results) if error is not None]
    return CorpusSummary(
        done=len(todo) - len(failed),
        skipped=len(names) - len(todo),
        failed=failed,
        frames=sum(frames for _, frames in results),
        seconds=time.monotonic() - started,
    )


def _check_client(client):
    import distributed  # only here: the local path needs no Dask

    if not isinstance(client, distributed.Client):
        hint = f"; distributed.Client({client!r}) connects to one" if isinstance(client, str) else ""
        raise TypeError(f"client must be a distributed.Client or None, not {type(client).__name__}{hint}")


def _on_cluster(client, inputs, outputs, parameters):
    import distributed

    futures = [
        client.submit(_render_one, input, output, parameters, pure=False) for input, output in zip(inputs, outputs)
    ]
    # Each result taken as its task ends, so that a worker lost later takes
    # no finished file's result with it.
    results = {}
    try:
        for future, result in distributed.as_completed(futures, with_results=True, raise_errors=False):
            results[future.key] = _task_result(result)
    except BaseException:
        # Interrupted or the cluster failed: files in work finish or vanish
        # whole on the workers; nothing more is started.
        client.cancel(futures)
        raise
    return [results[future.key] for future in futures]


def _task_result(result):
    """A task's (error, frames). A task the cluster gave up on (a
    KilledWorker, a task that raised) comes as (type, exception, traceback),
    a cancelled one as its CancelledError: either is that file's failure."""
    if isinstance(result, BaseException):
        return (f"{type(result).__name__}: the task was cancelled", 0), 0
    if len(result) == 3:
        exception = result[1]
        return (f"{type(exception).__name__}: {exception}", 0), 0
    return result
