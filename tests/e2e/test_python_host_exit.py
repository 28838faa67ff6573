"""A Python process ends as Python ends it while its daemon threads are inside `run_cli` or a
`verifies` lookup: the interpreter ends such threads at exit by unwinding them, which the module
lets pass, and a run left going is cancelled and waited for before the process's exit takes
away what it reads. A test suite, a notebook or a file watcher with such a thread exits 0, not
"Aborted"."""

import os
import subprocess
import time

import pytest

from support import (LOCK_WAIT_LINE, hold_lock, verified_project, verified_requirement,
                     verifies_tests)

# Daemon threads that call into the module in a loop: `run_cli` with the commands given on the
# command line, each in its own thread, and `verifies` in two more. The main thread ends once
# every thread has made one call and then a moment that differs from run to run, so the end
# catches the threads at different points of their calls.
LOOPS = """import sys, threading, time, vell

commands = [line.split() for line in sys.argv[2:]]
first = [threading.Event() for _ in range(len(commands) + 2)]

def run_cli(command, made):
    while True:
        vell.run_cli(["vell", *command])
        made.set()

def decorate(made):
    while True:
        vell.verifies("VA-SYS-0001-01")
        made.set()

for command, made in zip(commands, first):
    threading.Thread(target=run_cli, args=(command, made), daemon=True).start()
for made in first[len(commands):]:
    threading.Thread(target=decorate, args=(made,), daemon=True).start()
for made in first:
    assert made.wait(60)
time.sleep(float(sys.argv[1]))
print("main ends", file=sys.stderr, flush=True)
"""

# One daemon thread runs one command that waits (for a lock, for a FIFO's writer); the main
# thread ends when the test writes a line. The interpreter's teardown then takes a while, as a
# suite's may: the thread waiting for the run is ended meanwhile, and then what the run waits
# for comes, which a run still going would take and write with.
WAITER = """import os, signal, sys, threading, time, vell

class Teardown:
    def __del__(self):
        time.sleep(1)
        try:
            {release}
        except OSError:
            pass  # nobody reads the FIFO any more
        time.sleep(0.5)

teardown = Teardown()
threading.Thread(target=vell.run_cli, args=(["vell", *sys.argv[1:]],), daemon=True).start()
sys.stdin.readline()
print("main ends", file=sys.stderr, flush=True)
"""

PROMPTLY = 10

RESULT = (b'<?xml version="1.0" encoding="utf-8"?><testsuites><testsuite name="pytest">'
          b'<testcase classname="tests.test_add" name="test_add" time="0.01"/></testsuite>'
          b'</testsuites>\n')


def python_env():
    env = dict(os.environ)
    env["NO_COLOR"] = "1"
    env["PYTHONPATH"] = os.environ["VELL_PYTHONPATH"]
    return env


@pytest.fixture
def project(tmp_path):
    root = tmp_path / "project"
    root.mkdir()
    return verified_project(root, verified_requirement([("VA-SYS-0001-01", "Adds")]), {
        "tests/test_add.py": verifies_tests(("VA-SYS-0001-01", "test_add", "assert 1 + 1 == 2")),
        "results.xml": RESULT,
    })


def test_a_script_ends_with_exit_0_while_daemon_threads_are_inside_run_cli_and_verifies(project):
    commands = ["coverage", "lint --json", "verify --results results.xml --dry-run"]
    for run in range(10):
        ended = subprocess.run(["/usr/bin/python3", "-c", LOOPS, str(0.01 * run), *commands],
                               cwd=project, env=python_env(), capture_output=True, text=True,
                               timeout=120)
        assert (ended.returncode, "FATAL" in ended.stderr) == (0, False), (
            f"run {run}: {ended.stderr[-2000:]}")
        assert ended.stderr.endswith("main ends\n"), ended.stderr[-2000:]
    assert not (project / ".vell" / "evidence.toml").exists()


def _lock_wait(project, tmp_path, stopped):
    """add-activity waiting for the lock another process holds, which the teardown kills."""
    holder = hold_lock(project / ".vell")
    stopped.append(holder)

    def waits(script):
        assert script.stderr.readline() == LOCK_WAIT_LINE

    release = f"os.kill({holder.pid}, signal.SIGKILL)"
    return ["add-activity", "REQ-SYS-0001", "--name", "Late"], release, waits


def _fifo_read(project, tmp_path, stopped):
    """verify reading a FIFO nobody writes, until the teardown writes the results into it."""
    fifo = tmp_path / "results.xml"
    os.mkfifo(fifo)

    def waits(script):
        deadline = time.monotonic() + 60
        while not any(os.path.realpath(f"/proc/{script.pid}/fd/{fd}") == str(fifo)
                      for fd in os.listdir(f"/proc/{script.pid}/fd")):
            assert time.monotonic() < deadline, "the run opens the FIFO"
            time.sleep(0.01)

    # Without a reader left, opening fails, where a blocking open would wait for one.
    release = (f"fd = os.open({str(fifo)!r}, os.O_WRONLY | os.O_NONBLOCK); "
               f"os.write(fd, {RESULT!r}); os.close(fd)")
    return ["verify", "--results", str(fifo)], release, waits


@pytest.mark.parametrize("waiting", [_lock_wait, _fifo_read], ids=["lock", "fifo"])
def test_a_command_waiting_in_a_daemon_thread_ends_with_the_script_and_writes_nothing(
        project, tmp_path, stopped, waiting):
    before = {path: path.read_bytes() for path in (project / ".vell").rglob("*") if path.is_file()}
    argv, release, waits = waiting(project, tmp_path, stopped)
    script = subprocess.Popen(["/usr/bin/python3", "-c", WAITER.format(release=release), *argv],
                              cwd=project, env=python_env(), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    stopped.append(script)
    waits(script)
    out, err = script.communicate("\n", timeout=PROMPTLY)
    assert (script.returncode, out, err) == (0, "", "main ends\n")
    after = {path: path.read_bytes() for path in (project / ".vell").rglob("*") if path.is_file()}
    assert after == before
