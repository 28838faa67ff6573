"""`run_cli` interrupted as a Python call is: a signal whose handler raises (Ctrl-C's
KeyboardInterrupt, the alarm of a test timeout) ends the call within a few seconds while the
command waits for a lock held from outside, for a FIFO's writer or for git, and the exception
is raised; nothing of the command lands afterwards, no temporary is left and no failure line
is printed."""

import os
import queue
import signal
import subprocess
import threading
import time

import pytest

from interrupted import default_signal_actions, entries
from reporting_repo import git_env
from support import LOCK_WAIT_LINE, authoring_repo, hold_lock, numbered_requirement

# A generous bound for "promptly": a run that only ends when what it waits for goes misses it
# by as long as the test cares to wait.
PROMPTLY = 10

# Calls run_cli with its own arguments and tells how the call ended; then waits for a line on
# standard input, so that the test can look at what a run going on in the background would
# still do before the interpreter ends.
DRIVER = """import sys, vell
print("calling", flush=True)
try:
    print("returned", vell.run_cli(sys.argv[1:]), flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
sys.stdin.readline()
"""

REQUIREMENT_FILE = ".vell/requirements/SYS/REQ-SYS-0001.toml"


def python_env(base=None):
    env = dict(base if base is not None else os.environ)
    env["NO_COLOR"] = "1"
    env["PYTHONPATH"] = os.environ["VELL_PYTHONPATH"]
    return env


def start_driver(argv, cwd, env=None):
    return subprocess.Popen(["/usr/bin/python3", "-c", DRIVER, "vell", *argv], cwd=cwd,
                            env=python_env(env), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=default_signal_actions)


def line_within(stream, seconds):
    """The next line of `stream`, or None when none comes within `seconds`."""
    got = queue.Queue()
    threading.Thread(target=lambda: got.put(stream.readline()), daemon=True).start()
    try:
        return got.get(timeout=seconds)
    except queue.Empty:
        return None


def wait_until(condition, what):
    deadline = time.monotonic() + 60
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(0.01)


def has_open(pid, path):
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == str(path)
                   for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    authoring_repo(root, "requirements/SYS", files={
        "requirements/SYS/REQ-SYS-0001.toml": numbered_requirement(1)})
    return root


def interrupt(driver):
    """Sends SIGINT, as Ctrl-C does, and gives what the call then did."""
    driver.send_signal(signal.SIGINT)
    return line_within(driver.stdout, PROMPTLY)


def finish_driver(driver):
    driver.stdin.write("\n")
    driver.stdin.flush()
    out, err = driver.communicate(timeout=60)
    return driver.returncode, out, err


def test_ctrl_c_ends_the_wait_for_a_lock_held_from_outside_and_nothing_lands_later(repo, stopped):
    before = (repo / REQUIREMENT_FILE).read_bytes()
    folders = {folder: entries(folder) for folder in (repo / ".vell", repo / ".vell/requirements/SYS")}
    holder = hold_lock(repo / ".vell")
    stopped.append(holder)
    driver = start_driver(["add-activity", "REQ-SYS-0001", "--name", "Late"], repo)
    stopped.append(driver)
    assert driver.stdout.readline() == "calling\n"
    assert driver.stderr.readline() == LOCK_WAIT_LINE

    assert interrupt(driver) == "interrupted\n"
    holder.kill()
    holder.wait()
    # A waiter left behind would take the lock now and append its activity.
    time.sleep(1)
    code, out, err = finish_driver(driver)
    assert (code, out, err) == (0, "", "")
    assert (repo / REQUIREMENT_FILE).read_bytes() == before
    assert {folder: entries(folder) for folder in folders} == folders


RESULT = (b'<?xml version="1.0" encoding="utf-8"?><testsuites><testsuite name="pytest">'
          b'<testcase classname="tests.test_a" name="test_a" time="0.01"/></testsuite></testsuites>\n')


def test_ctrl_c_ends_the_reading_of_a_fifo_nobody_writes(repo, tmp_path, stopped):
    fifo = tmp_path / "results.xml"
    os.mkfifo(fifo)
    driver = start_driver(["--json", "verify", "--results", str(fifo)], repo)
    stopped.append(driver)
    assert driver.stdout.readline() == "calling\n"
    wait_until(lambda: has_open(driver.pid, fifo), "the run opens the FIFO")

    assert interrupt(driver) == "interrupted\n"
    # Nobody reads it any more: a writer finds no reader.
    with pytest.raises(OSError) as no_reader:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
    assert no_reader.value.errno == 6  # ENXIO
    code, out, err = finish_driver(driver)
    assert (code, out, err) == (0, "", "")
    assert not (repo / ".vell" / "evidence.toml").exists()


# A test with a time limit kept as the signal method of pytest-timeout keeps it: an alarm whose
# handler fails the test.
TIMED_TEST = """import signal

import pytest
import vell


def on_alarm(signum, frame):
    pytest.fail("Timeout >1.0s")


def test_adds_an_activity():
    signal.signal(signal.SIGALRM, on_alarm)
    signal.setitimer(signal.ITIMER_REAL, 1.0)
    try:
        vell.run_cli(["vell", "--repo-root", {root!r}, "add-activity", "REQ-SYS-0001",
                      "--name", "Late"])
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
"""


def test_a_pytest_time_limit_ends_the_wait_for_a_lock(repo, tmp_path, stopped):
    before = (repo / REQUIREMENT_FILE).read_bytes()
    listed = entries(repo / ".vell/requirements/SYS")
    tests = tmp_path / "suite"
    tests.mkdir()
    (tests / "test_timed.py").write_text(TIMED_TEST.format(root=str(repo)), encoding="utf-8")
    holder = hold_lock(repo / ".vell")
    stopped.append(holder)
    started = time.monotonic()
    run = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          "test_timed.py"], cwd=tests, env=python_env(), capture_output=True,
                         text=True, timeout=60)
    took = time.monotonic() - started
    holder.kill()
    holder.wait()
    time.sleep(1)
    assert run.returncode == 1, run.stdout + run.stderr
    assert "Failed: Timeout >1.0s" in run.stdout
    assert "1 failed" in run.stdout
    assert took < PROMPTLY + 1, f"the time limit of 1 s ended the test after {took:.1f} s"
    assert (repo / REQUIREMENT_FILE).read_bytes() == before
    assert entries(repo / ".vell/requirements/SYS") == listed


def test_ctrl_c_ends_git_running_a_slow_hook_and_leaves_the_stamps_uncommitted(repo, tmp_path, stopped):
    home = tmp_path / "home"
    home.mkdir()
    env = dict(os.environ, **git_env(home))

    def git(*args):
        return subprocess.run(["git", *args], cwd=repo, env=env, check=True, capture_output=True,
                              text=True).stdout

    git("init", "-q")
    git("add", "-A")
    git("commit", "-qm", "requirements")
    head = git("rev-parse", "HEAD")
    hook_pid = tmp_path / "hook.pid"
    hook = repo / ".git" / "hooks" / "pre-commit"
    hook.write_text(f"#!/bin/sh\necho $$ > '{hook_pid}.part'\nmv '{hook_pid}.part' '{hook_pid}'\n"
                    "exec sleep 60\n", encoding="utf-8")
    hook.chmod(0o755)

    driver = start_driver(["baseline", "1.0.0"], repo, env=env)
    stopped.append(driver)
    try:
        assert driver.stdout.readline() == "calling\n"
        wait_until(hook_pid.exists, "git runs the hook")
        assert interrupt(driver) == "interrupted\n"
        code, out, err = finish_driver(driver)
        assert (code, out, err) == (0, "", "")
    finally:
        if hook_pid.exists():
            try:
                os.kill(int(hook_pid.read_text()), signal.SIGKILL)
            except ProcessLookupError:
                pass
    assert not (repo / ".git" / "index.lock").exists()
    assert git("rev-parse", "HEAD") == head
    assert git("tag", "--list") == ""
