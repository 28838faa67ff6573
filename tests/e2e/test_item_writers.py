"""Every command that reads files under `.vell/` and writes there holds the one lock on that
folder from its reading to its last write, so writers started at once all land, each on what
the one before it wrote, and each `add` takes its own identifier. The lock is never held while
git runs vell's own hook, a writer kept waiting says so, and commands that write nothing never
wait."""

import os
import re
import select
import subprocess
import time
import tomllib

import pytest

from interrupted import writing_in
from reporting_repo import Repo, requirement
from support import LOCK_WAIT_LINE, end_all, finish, hold_lock, lock_pids, plain_env, start_vell

REQUIREMENTS = 10_000
TIMEOUT = 120
STARTED = []


@pytest.fixture(autouse=True)
def no_process_left():
    yield
    end_all(STARTED)


def environment(repo):
    return dict(plain_env(), **repo.env)


def start(repo, *args):
    process = start_vell(args, repo.root, environment(repo))
    STARTED.append(process)
    return process


def run(repo, *args, env=None):
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=repo.root,
                          env=env or environment(repo), capture_output=True, text=True,
                          encoding="utf-8", timeout=TIMEOUT)


@pytest.fixture(scope="module")
def large_repo(tmp_path_factory):
    """A committed repository of 10,000 requirements without stored hashes."""
    repo = Repo(tmp_path_factory.mktemp("large"))
    folder = repo.root / ".vell" / "requirements" / "SYS"
    for n in range(3, REQUIREMENTS + 1):
        (folder / f"REQ-SYS-{n:04d}.toml").write_text(
            requirement(f"REQ-SYS-{n:04d}", f"Requirement {n}", f"The system shall do thing {n}."))
    repo.git("config", "gc.auto", "0")
    repo.commit("requirements")
    return repo


def start_logged(repo, logs, name, args):
    """Started with its output going to files named after it under `logs`, so that a long
    report never waits for a full pipe."""
    with open(logs / f"{name}.out", "w") as out, open(logs / f"{name}.err", "w") as err:
        process = subprocess.Popen([os.environ["VELL_BIN"], *args], cwd=repo.root,
                                   env=environment(repo), stdout=out, stderr=err)
    STARTED.append(process)
    return process


def finish_logged(process, logs, name):
    process.wait(TIMEOUT)
    return (process.returncode, (logs / f"{name}.out").read_text(encoding="utf-8"),
            (logs / f"{name}.err").read_text(encoding="utf-8"))


def until_busy(process, vell_folder):
    """Returns once `process` holds the lock on `vell_folder` or writes below it (a build that
    takes no lock), or has ended."""
    while not (process.pid in lock_pids(vell_folder, waiting=False)
               or writing_in(process.pid, vell_folder) or process.poll() is not None):
        time.sleep(0.001)


def toml_of(path):
    with open(path, "rb") as f:
        return tomllib.load(f)


# Each group of writers: its command (with {n}, the writer's number in the group) and how many
# run at once. All start while `rehash --all` rewrites the 10,000 requirements, so they wait
# for it together and go together once it is done.
WRITERS = {
    "add-activity": (["add-activity", "REQ-SYS-0001", "--name", "Kälteprüfung {n}"], 8),
    "add": (["add", "--category", "SW", "--type", "Functional", "--parent", "REQ-SYS-0001",
             "--title", "Teil {n}", "--statement", "The part {n} shall fit."], 6),
    "add-need": (["add-need", "--title", "Wärme", "--statement", "Users need warmth."], 1),
    "review": (["review", "REQ-SYS-0002", "--note", "still holds"], 1),
}


def test_writers_started_at_once_all_land_with_distinct_ids_and_leave_nothing(large_repo, tmp_path):
    repo = large_repo
    started = {"rehash": start_logged(repo, tmp_path, "rehash", ["rehash", "--all"])}
    until_busy(started["rehash"], repo.root / ".vell")
    started.update({f"{name} {n}": start_logged(repo, tmp_path, f"{name}-{n}",
                                                [a.format(n=n) for a in argv])
                    for name, (argv, count) in WRITERS.items() for n in range(count)})

    for name, process in started.items():
        code, out, err = finish_logged(process, tmp_path, name.replace(" ", "-"))
        assert code == 0, (name, out, err)
        assert err in ("", LOCK_WAIT_LINE), (name, err)

    requirements = repo.root / ".vell" / "requirements"
    activities = toml_of(requirements / "SYS" / "REQ-SYS-0001.toml")["verification"]["activities"]
    assert sorted(a["name"] for a in activities) == [f"Kälteprüfung {n}" for n in range(8)]
    assert len({a["id"] for a in activities}) == 8
    added = {path.name: toml_of(path) for path in (requirements / "SW").iterdir()}
    assert sorted(added) == [f"REQ-SW-{n:04d}.toml" for n in range(1, 7)]
    assert sorted(item["title"] for item in added.values()) == [f"Teil {n}" for n in range(6)]
    assert toml_of(repo.root / ".vell" / "needs" / "NEED-0002.toml")["title"] == "Wärme"
    evidence = toml_of(repo.root / ".vell" / "evidence.toml")
    assert [(r["requirement"], r["note"]) for r in evidence["review"]] == [
        ("REQ-SYS-0002", "still holds")]
    # rehash stamped every requirement it loaded, and an activity added after it keeps its hash.
    for n in range(1, REQUIREMENTS + 1):
        text = (requirements / "SYS" / f"REQ-SYS-{n:04d}.toml").read_text(encoding="utf-8")
        assert re.search(r'^content_hash = "v1:[0-9a-f]{64}"$', text, re.M), n

    # Nothing else below `.vell`: no temporary, no lock file.
    status = repo.git("status", "--porcelain", "--untracked-files=all").splitlines()
    assert sorted(line for line in status if not line.startswith(" M .vell/requirements/SYS/")) == [
        " M .vell/needs/NEED-0001.toml", "?? .vell/evidence.toml", "?? .vell/needs/NEED-0002.toml",
        *[f"?? .vell/requirements/SW/REQ-SW-{n:04d}.toml" for n in range(1, 7)]]


def lines_within(stream, seconds):
    """The lines `stream` gives within `seconds`, without waiting for its end."""
    lines = []
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        ready, _, _ = select.select([stream], [], [], left)
        if not ready:
            break
        line = stream.readline()
        if not line:
            break
        lines.append(line)
    return lines


@pytest.fixture
def repo(tmp_path):
    repo = Repo(tmp_path)
    repo.commit("first")
    return repo


# Commands that write nothing, run while another holds the lock: each ends at once.
READERS = [
    ["coverage"],
    ["lint"],
    ["rehash", "--dry-run"],
    ["add-activity", "REQ-SYS-0001", "--name", "Probe", "--dry-run"],
    ["baseline", "1.0.0", "--dry-run"],
    ["open", "REQ-SYS-0001"],
]


def test_a_waiting_writer_says_so_once_and_commands_that_write_nothing_never_wait(repo):
    holder = hold_lock(repo.root / ".vell")
    STARTED.append(holder)
    try:
        writer = start(repo, "add-activity", "REQ-SYS-0001", "--name", "Kälteprüfung")
        # Its line comes about a second in, and only once however long it waits.
        assert lines_within(writer.stderr, 2.0) == [LOCK_WAIT_LINE]
        for argv in READERS:
            done = run(repo, *argv, env=dict(environment(repo), EDITOR="true"))
            assert done.returncode in (0, 1), (argv, done.stdout, done.stderr)
            assert "waiting" not in done.stderr, argv
        assert lines_within(writer.stderr, 1.0) == []
        assert writer.pid in lock_pids(repo.root / ".vell", waiting=True)
    finally:
        holder.kill()
        holder.wait()

    code, out, err = finish(writer, TIMEOUT)
    assert (code, err) == (0, ""), out
    activities = toml_of(repo.root / ".vell/requirements/SYS/REQ-SYS-0001.toml")["verification"]
    assert [a["name"] for a in activities["activities"]] == ["Kälteprüfung"]


def test_a_baseline_with_vells_own_hook_installed_commits_its_stamps(repo, tmp_path):
    """The hook runs `vell rehash` and `vell lint` inside baseline's `git commit`: baseline has
    let go of the lock by then, or its hook would wait for it for ever."""
    path = tmp_path / "bin"
    path.mkdir()
    (path / "vell").symlink_to(os.environ["VELL_BIN"])
    env = dict(environment(repo), PATH=f"{path}{os.pathsep}{os.environ.get('PATH', '/usr/bin:/bin')}")
    assert run(repo, "install-hook", env=env).returncode == 0
    done = run(repo, "baseline", "1.0.0", env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "stamped             2" in done.stdout
    assert repo.git("log", "-1", "--format=%s").strip() == "baseline: stamp requirements at 1.0.0"
    assert repo.git("rev-parse", "vell/1.0.0^{commit}") == repo.git("rev-parse", "HEAD")
    assert repo.git("status", "--porcelain") == ""
