"""The `verifies` decorator in real test suites: one index of the requirement files per
process, which each decoration checks against what may have changed since, read with the GIL
released."""

import os
import subprocess
import sys
import time

from support import CONFIG, numbered_requirement

FOLDERS = ("SYS", "SW", "HW")


def requirement(number):
    """REQ-SYS-<number> with two activities, whose names are as long for every number."""
    activities = "".join(
        f'\n[[verification.activities]]\nid = "VA-SYS-{number:04d}-{n:02d}"\n'
        f'name = "Check {number:04d} {word}"\n'
        for n, word in ((1, "one"), (2, "two"))
    )
    return numbered_requirement(number) + activities


def requirement_path(root, number):
    folder = FOLDERS[number % len(FOLDERS)]
    return root / ".vell" / "requirements" / folder / f"REQ-SYS-{number:04d}.toml"


def make_repo(root, count):
    """A repository of `count` requirements spread over three folders."""
    for folder in FOLDERS:
        (root / ".vell" / "requirements" / folder).mkdir(parents=True)
    (root / ".vell" / "config.toml").write_text(CONFIG, encoding="utf-8")
    for number in range(1, count + 1):
        requirement_path(root, number).write_text(requirement(number), encoding="utf-8")
    return root


def wait_until_settled(root):
    """Waits until nothing under `root` has changed for longer than the coarsest clock of a
    file system, as in a repository whose files were written some time before its tests run."""
    latest = max(os.stat(os.path.join(folder, name)).st_ctime
                 for folder, dirs, files in os.walk(root) for name in [".", *files])
    time.sleep(max(0.0, latest + 3.2 - time.time()))


def run_pytest(root, *args):
    env = dict(os.environ, PYTHONPATH=os.environ["VELL_PYTHONPATH"], PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           *args], cwd=root, env=env, capture_output=True, text=True)


# Each decoration after the first reads the file it answers from, not the whole set: about a
# kilobyte here, where the set is about a megabyte.
COST_MODULE = '''
from vell import verifies


def bytes_read():
    with open("/proc/self/io", encoding="ascii") as io:
        return int(next(line for line in io if line.startswith("rchar:")).split()[1])


verifies("VA-SYS-0001-01")
READ = []
for number in range(2, 2000, 7):
    before = bytes_read()
    verifies(f"VA-SYS-{number:04d}-02")
    READ.append(bytes_read() - before)


def test_each_decoration_reads_about_one_requirement_file():
    assert max(READ) < 8192, READ
'''

# Each change comes right after the decoration before it: in the same clock tick as far as a
# coarse clock can tell, and of the same size where it can be.
EDITS_MODULE = '''
import os
from pathlib import Path

import pytest

from vell import verifies

REQUIREMENTS = Path(__file__).resolve().parents[1] / ".vell" / "requirements"


def rewrite(path, old, new):
    text = path.read_text(encoding="utf-8")
    assert old in text
    path.write_text(text.replace(old, new), encoding="utf-8")


def doc(activity_id):
    def test():
        pass

    return verifies(activity_id)(test).__doc__


def missing(activity_id):
    with pytest.raises(ValueError) as raised:
        verifies(activity_id)
    return str(raised.value)


SEEN = {{}}
SEEN["before"] = doc("VA-SYS-0005-01")
rewrite(REQUIREMENTS / "{five}", "Check 0005 one", "Check 0005 six")
SEEN["edited in place"] = doc("VA-SYS-0005-01")
rewrite(REQUIREMENTS / "{five}", "Check 0005 six", "Check 0005 ten")
SEEN["edited again"] = doc("VA-SYS-0005-01")

(REQUIREMENTS / "SW" / "REQ-SYS-9999.toml").write_text(
    (REQUIREMENTS / "{six}").read_text(encoding="utf-8").replace("0006", "9999"), encoding="utf-8")
SEEN["added file"] = doc("VA-SYS-9999-02")

rewrite(REQUIREMENTS / "{six}", "VA-SYS-0006-02", "VA-SYS-0006-09")
SEEN["activity renamed in place"] = missing("VA-SYS-0006-02")
SEEN["under its new id"] = doc("VA-SYS-0006-09")

os.remove(REQUIREMENTS / "{seven}")
SEEN["file removed"] = missing("VA-SYS-0007-01")

# An editor's save: the new text written beside the file and renamed over it.
saved = REQUIREMENTS / "{eight}"
beside = saved.with_name(saved.name + ".swp")
beside.write_text(saved.read_text(encoding="utf-8").replace("Check 0008 one", "Check 0008 new"),
                  encoding="utf-8")
os.replace(beside, saved)
SEEN["saved by rename"] = doc("VA-SYS-0008-01")


@pytest.mark.parametrize("change, expected", [
    ("before", "Check 0005 one"),
    ("edited in place", "Check 0005 six"),
    ("edited again", "Check 0005 ten"),
    ("added file", "**Activity** `VA-SYS-9999-02` — Check 9999 two"),
    ("activity renamed in place", "verification activity `VA-SYS-0006-02` not found"),
    ("under its new id", "**Activity** `VA-SYS-0006-09` — Check 0006 two"),
    ("file removed", "verification activity `VA-SYS-0007-01` not found"),
    ("saved by rename", "Check 0008 new"),
])
def test_each_change_is_seen_by_the_next_decoration(change, expected):
    assert expected in SEEN[change]
'''


def test_a_suite_sees_every_change_and_each_decoration_reads_only_its_answer(tmp_path):
    root = make_repo(tmp_path / "repo", 2000)
    (root / "tests").mkdir()
    (root / "tests" / "test_cost.py").write_text(COST_MODULE, encoding="utf-8")
    relative = {name: requirement_path(root, number).relative_to(root / ".vell" / "requirements")
                for name, number in (("five", 5), ("six", 6), ("seven", 7), ("eight", 8))}
    (root / "tests" / "test_edits.py").write_text(EDITS_MODULE.format(**relative),
                                                  encoding="utf-8")
    wait_until_settled(root)
    result = run_pytest(root, "tests")
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stdout.splitlines()[-1].startswith("9 passed"), result.stdout


# A requirement file so large that reading and parsing it takes a while: long enough to tell
# whether another thread runs meanwhile.
def large_requirement(activities):
    return numbered_requirement(1) + "".join(
        f'\n[[verification.activities]]\nid = "VA-BIG-{n:06d}"\nname = "Activity {n}"\n'
        for n in range(activities))


THREADS_SCRIPT = r'''
import os, sys, threading, time
import vell

# Another thread wakes every millisecond while the main thread decorates.
wakes = []
stop = threading.Event()


def wake():
    while not stop.is_set():
        wakes.append(time.monotonic())
        time.sleep(0.001)


waker = threading.Thread(target=wake)
waker.start()
time.sleep(0.05)
began = time.monotonic()
vell.verifies("VA-BIG-000007")
ended = time.monotonic()
stop.set()
waker.join()
quarter = (ended - began) / 4
inside = [t for t in wakes if began + quarter < t < ended - quarter]
print("wakes in the middle of the lookup:", "some" if inside else "none",
      f"({len(inside)} in {ended - began:.3f} s)")

# A child forked while another thread is inside a lookup (holding what guards the index)
# looks up as well as its parent does.
busy = threading.Event()


def look_up_again_and_again():
    while not stop.is_set():
        vell.verifies("VA-BIG-000001")
        busy.set()


stop.clear()
worker = threading.Thread(target=look_up_again_and_again)
worker.start()
busy.wait()
outcomes = []
for _ in range(4):
    time.sleep(0.03)
    pid = os.fork()
    if pid == 0:
        try:
            vell.verifies("VA-BIG-000002")
            os._exit(0)
        except BaseException:
            os._exit(1)
    deadline = time.monotonic() + 60
    while (done := os.waitpid(pid, os.WNOHANG))[0] == 0 and time.monotonic() < deadline:
        time.sleep(0.01)
    if done[0] == 0:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        outcomes.append("hung")
        break
    outcomes.append(os.waitstatus_to_exitcode(done[1]))
stop.set()
worker.join()
print("children:", outcomes)
'''


def test_other_threads_run_while_a_decoration_reads_and_a_fork_meanwhile_leaves_a_working_child(
        run_python, tmp_path):
    root = make_repo(tmp_path / "repo", 0)
    (root / ".vell" / "requirements" / "SYS" / "REQ-SYS-0001.toml").write_text(
        large_requirement(60_000), encoding="utf-8")
    result = run_python(THREADS_SCRIPT, cwd=root)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("wakes in the middle of the lookup: some"), lines[0]
    assert lines[1] == "children: [0, 0, 0, 0]"
