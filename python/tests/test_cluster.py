# SPDX-License-Identifier: MIT
"""process_corpus on a real Dask cluster: a scheduler and two workers as
processes of their own on 127.0.0.1, one of them killed mid-run."""

import json
import os
import pathlib
import re
import shlex
import signal
import subprocess
import threading
import time

import distributed
import numpy as np

import quenvale
from conftest import BUILD
from corpus import command, folder_bytes, write_corpus

LIMIT = 300  # seconds for the whole run; everything is killed after that


class Cluster:
    """The set-up the README shows, with Debian's Dask, on private ports with a scheduler file."""

    def __init__(self, folder, allowed_failures=10):
        self.folder = pathlib.Path(folder)
        self.file = self.folder / "scheduler.json"
        self.env = dict(os.environ, PYTHONPATH=str(BUILD / "python"), DASK_CONFIG=str(self.folder / "config"),
                        DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES=str(allowed_failures))
        self.log = open(self.folder / "cluster.log", "w")
        self.processes = []
        # The services' own folder, as on other machines: not the caller's.
        self.cwd = self.folder / "services"
        self.cwd.mkdir()

    def start(self, *arguments):
        process = subprocess.Popen(list(arguments), env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                   start_new_session=True, cwd=self.cwd)
        self.processes.append(process)
        return process

    def __enter__(self):
        # The time limit: whatever still runs then is killed, and the test fails.
        self.watchdog = threading.Timer(LIMIT, lambda: [p.kill() for p in self.processes])
        self.watchdog.start()
        self.scheduler = self.start("/usr/bin/dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                    "--scheduler-file", str(self.file))
        deadline = time.monotonic() + 60
        while not self.file.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.address = json.loads(self.file.read_text())["address"]
        self.workers = [
            self.start("/usr/bin/dask-worker", self.address, "--no-nanny", "--nthreads", "2", "--host", "127.0.0.1",
                       "--no-dashboard", "--local-directory", str(self.folder / f"worker-{i}"),
                       "--death-timeout", "60")
            for i in range(2)
        ]
        return self

    def __exit__(self, *exception):
        self.watchdog.cancel()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.log.close()


def test_corpus_on_two_workers_survives_a_killed_worker(tmp_path):
    inputs = write_corpus(tmp_path / "corpus", 300, seconds=1.0, rate=44100,
                          formats=[("flac", "FLAC", "PCM_16", 2), ("wav", "WAV", "PCM_16", 2),
                                   ("wav", "WAV", "FLOAT", 1)])
    out = tmp_path / "out"
    with Cluster(tmp_path) as cluster:
        assert cluster.address.startswith("tcp://127.0.0.1:") and not cluster.address.endswith(":8786")
        killed = {}

        def kill_one_worker_mid_run():
            deadline = time.monotonic() + LIMIT
            while time.monotonic() < deadline:
                done = len(list(out.iterdir())) if out.exists() else 0
                if done >= 20:
                    cluster.workers[0].send_signal(signal.SIGKILL)
                    killed["at"] = done
                    return
                time.sleep(0.002)

        with distributed.Client(cluster.address, timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            killer = threading.Thread(target=kill_one_worker_mid_run)
            killer.start()
            summary = quenvale.process_corpus(inputs, out, preset="whistle", client=client)
            killer.join()
        assert cluster.workers[0].wait(timeout=10) == -signal.SIGKILL
        assert cluster.workers[1].poll() is None, "the other worker is still serving"
    assert killed["at"] < 300, "the worker was killed only after the corpus was done"
    assert summary.done == 300 and summary.failed == [] and summary.skipped == 0
    command("--preset", "whistle", "--output-dir", tmp_path / "theirs", *inputs)
    # Every output complete, nothing else (no hidden file) in the folder.
    assert folder_bytes(out) == folder_bytes(tmp_path / "theirs")


def test_the_readme_cluster_example(tmp_path):
    from readme_blocks import python_blocks

    [block] = [b for b in python_blocks() if "Client(" in b]
    inputs = write_corpus(tmp_path / "corpus", 24, formats=[("flac", "FLAC", "PCM_16", 2)])
    with Cluster(tmp_path) as cluster:
        code = block.replace("tcp://127.0.0.1:8786", cluster.address).replace("/shared", str(tmp_path))
        run = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True, timeout=LIMIT,
                             env=cluster.env, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "24 done, 0 failed"
    command("--preset", "grainy", "--output-dir", tmp_path / "theirs", *inputs)
    assert folder_bytes(tmp_path / "folded") == folder_bytes(tmp_path / "theirs")


def test_relative_paths_and_tasks_given_up_keep_the_summary(tmp_path, monkeypatch):
    caller = tmp_path / "caller"
    inputs = write_corpus(caller / "corpus", 60, seconds=1.0, rate=44100, formats=[("flac", "FLAC", "PCM_16", 2)])
    relative = [str(p.relative_to(caller)) for p in inputs]
    monkeypatch.chdir(caller)
    out = caller / "rel_out"
    with Cluster(tmp_path, allowed_failures=0) as cluster:
        with distributed.Client(cluster.address, timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            clips = np.full((4, 2, 300), 0.5, np.float32)
            np.testing.assert_array_equal(client.submit(quenvale.process_batch, clips, {"delay": 3}).result(),
                                          quenvale.process_batch(clips, {"delay": 3}))

            def kill_one_worker_mid_run():
                deadline = time.monotonic() + LIMIT
                while time.monotonic() < deadline and not (out.exists() and len(list(out.iterdir())) >= 5):
                    time.sleep(0.002)
                cluster.workers[0].send_signal(signal.SIGKILL)

            killer = threading.Thread(target=kill_one_worker_mid_run)
            killer.start()
            first = quenvale.process_corpus(relative, "rel_out", client=client)
            killer.join()
            # With no failure allowed, the killed worker's tasks are given up:
            # each is a failure of its file, and the rest are done.
            assert first.done + len(first.failed) == len(inputs) and first.done > 0
            assert all(message.startswith("KilledWorker") for _, message in first.failed), first.failed
            assert {name for name, _ in first.failed} <= set(relative)
            again = quenvale.process_corpus(relative, "rel_out", client=client, skip_existing=True)
    # A given-up task's file may have been finished just before its worker died.
    assert again.failed == [] and again.done + again.skipped == len(inputs) and again.done <= len(first.failed)
    assert not (cluster.cwd / "rel_out").exists(), "outputs went to the workers' folder"
    command("--output-dir", tmp_path / "theirs", *inputs)
    assert folder_bytes(out) == folder_bytes(tmp_path / "theirs")


def listening_sockets(pids):
    """(local address, pid) of every listening TCP socket that `pids` or their children hold, as ss shows them."""
    parents = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            # pid (name) state ppid ...: the name may hold blanks and brackets.
            text = stat.read_text()
        except OSError:
            continue
        parents[int(stat.parent.name)] = int(text.rsplit(")", 1)[1].split()[1])
    family = set(pids)
    while grown := {pid for pid, parent in parents.items() if parent in family} - family:
        family |= grown
    found = []
    for line in subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True, check=True).stdout.splitlines():
        words = line.split()
        for pid in re.findall(r"pid=(\d+)", line):
            if int(pid) in family:
                found.append((words[3], int(pid)))
    return found


def test_the_readme_services_listen_only_on_this_machine(tmp_path):
    from readme_blocks import sh_lines

    [scheduler] = [line for line in sh_lines() if line.startswith("dask-scheduler ")]
    [worker] = [line for line in sh_lines() if line.startswith("dask-worker ")]
    with Cluster(tmp_path) as cluster:
        # The README's commands, on ports of the test's own.
        started = cluster.start(*shlex.split(scheduler.replace("--port 8786", "--port 0")
                                             .replace("127.0.0.1:8787", "127.0.0.1:0")),
                                "--scheduler-file", str(tmp_path / "readme.json"))
        deadline = time.monotonic() + 60
        while not (tmp_path / "readme.json").exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        address = json.loads((tmp_path / "readme.json").read_text())["address"]
        serving = cluster.start(*shlex.split(worker.replace("tcp://127.0.0.1:8786", address)))
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(1, timeout=60)
            sockets = listening_sockets([started.pid, serving.pid])
    # The scheduler, the nanny and the worker it started each listen.
    assert {pid for _, pid in sockets} >= {started.pid, serving.pid} and len({pid for _, pid in sockets}) >= 3, sockets
    assert all(local.startswith("127.0.0.1:") for local, _ in sockets), sockets


def test_a_task_that_raises_is_its_files_failure(tmp_path, monkeypatch):
    from quenvale import _corpus

    inputs = write_corpus(tmp_path / "corpus", 6, formats=[("wav", "WAV", "PCM_16", 2)])
    render = _corpus._render_one

    def failing_on_the_third(input, output, parameters):
        if input.endswith(b"clip-0002-pcm_16.wav"):
            raise MemoryError("no room on this worker")
        return render(input, output, parameters)

    monkeypatch.setattr(_corpus, "_render_one", failing_on_the_third)
    # Threads of this process, over no socket at all.
    with distributed.Client(processes=False, n_workers=1, threads_per_worker=2, dashboard_address=None) as client:
        summary = quenvale.process_corpus(inputs, tmp_path / "out", client=client)
    assert summary.done == 5
    assert summary.failed == [(str(inputs[2]), "MemoryError: no room on this worker")]
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(p.name for i, p in enumerate(inputs) if i != 2)
