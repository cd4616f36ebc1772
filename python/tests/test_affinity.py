# SPDX-License-Identifier: MIT
"""jobs=None: one thread per processor the process may run on (taskset, a
container's CPU set), not per processor the machine has."""

import os
import subprocess
import sys
import textwrap

from conftest import BUILD

# Counts the process's threads while a batch and a corpus run under an
# affinity of `allowed` processors; prints the most seen beyond those at rest.
WATCHED = textwrap.dedent(
    """
    import os, sys, threading
    sys.path.insert(0, sys.argv[1])
    import numpy as np, quenvale
    allowed = sorted(os.sched_getaffinity(0))[: int(sys.argv[2])]
    os.sched_setaffinity(0, allowed)
    most, done = [0], threading.Event()
    def watch():
        while not done.is_set():
            most[0] = max(most[0], len(os.listdir("/proc/self/task")))
    at_rest = len(os.listdir("/proc/self/task")) + 1
    watcher = threading.Thread(target=watch)
    watcher.start()
    quenvale.process_batch(np.zeros((64, 2, 100_000), np.float32))
    quenvale.process_corpus([f"missing-{i}.wav" for i in range(64)], sys.argv[3])
    done.set()
    watcher.join()
    print(most[0] - at_rest)
    """
)


def test_default_jobs_follow_the_affinity(tmp_path):
    # Fewer processors than the process may use, whatever the machine has:
    # one, and all but one.
    available = len(os.sched_getaffinity(0))
    for allowed in sorted({1, max(1, available - 1)}):
        run = subprocess.run([sys.executable, "-c", WATCHED, str(BUILD / "python"), str(allowed),
                              str(tmp_path / f"out-{allowed}")], capture_output=True, text=True, timeout=300)
        assert run.returncode == 0, run.stderr
        assert int(run.stdout) <= allowed, f"{run.stdout.strip()} worker threads on {allowed} processors"
