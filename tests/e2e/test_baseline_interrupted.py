"""`vell baseline` killed at any moment over 10,000 requirements: every requirement file is as
it was or stamped, and running the same baseline again finishes it, with every stamped file
in the tagged commit, nothing modified and nothing left behind."""

import datetime
import json
import os
import random
import signal
import subprocess

import pytest

from interrupted import entries, files_below, limited_open_files, run_killed, timed
from reporting_repo import Repo, git_env, requirement as small_requirement
from support import authoring_repo

REQUIREMENTS = 10_000
# After a first baseline run whole, each further one is killed up to that many times in a
# row, each run going on from what the one before left, and then run to its end.
BASELINES = 7
KILLS_PER_BASELINE = 5


def requirement(number, date, name):
    return (
        f'id = "REQ-SYS-{number:04d}"\ntitle = "Requirement {number}"\ncategory = "SYS"\n'
        'type = "Functional"\nstate = "Draft"\npriority = "Medium"\n'
        f'statement = "The system shall do thing {number}."\n\n'
        '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n\n'
        f'[approval]\nbaselined_at = {date}\nbaselined_by = "{name}"\n'
    )


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date().isoformat()


def in_one_folder(number):
    return f"REQ-SYS-{number:04d}.toml"


def requirements_repo(tmp_path, count=REQUIREMENTS, place=in_one_folder):
    """`count` requirements stamped long ago, each at its `place` below the requirements
    folder, committed; their folder, their file names, the git environment and a function
    that runs git in the repository."""
    home = tmp_path / "home"
    home.mkdir()
    root = tmp_path / "repo"
    # No committer variables: git, and so vell, take the committer from the configuration,
    # which each baseline below sets to a name of its own.
    env = {k: v for k, v in git_env(home).items() if not k.startswith("GIT_COMMITTER_")}
    folders = {os.path.dirname(f"requirements/{place(n)}") for n in range(1, count + 1)}
    authoring_repo(root, *sorted(folders), files={
        f"requirements/{place(n)}": requirement(n, "2020-01-01", "Nobody")
        for n in range(1, count + 1)})
    folder = root / ".vell" / "requirements"

    def git(*args):
        return subprocess.run(["git", *args], cwd=root, env=env, check=True, capture_output=True,
                              text=True).stdout

    git("init", "-q")
    git("config", "user.email", "ann@example.com")
    git("config", "user.name", "Nobody")
    git("config", "gc.auto", "0")
    git("add", "-A")
    git("commit", "-qm", "requirements")
    return root, folder, files_below(folder), env, git


def stamped(date, by, count=REQUIREMENTS, place=in_one_folder):
    return {place(n): requirement(n, date, by).encode() for n in range(1, count + 1)}


def test_a_killed_baseline_leaves_each_file_old_or_stamped_and_a_rerun_commits_them_all(vell, tmp_path):
    root, folder, names, env, git = requirements_repo(tmp_path)

    def texts():
        return {name: (folder / name).read_bytes() for name in names}

    def baseline(version):
        return vell("--repo-root", str(root), "baseline", version, env=dict(env, NO_COLOR="1"))

    old = texts()
    rng = random.Random(20241218)
    full_run = None
    for number in range(BASELINES):
        version, by = f"1.0.{number}", f"Ann {number}"
        git("config", "user.name", by)
        dates = {utc_today()}
        if full_run is None:
            # The first baseline runs whole once, to learn how long a run takes; the ones
            # after it are killed.
            result, full_run = timed(lambda: baseline(version))
            assert result.returncode == 0, result.stderr
        argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "baseline", version]
        for kill in range(KILLS_PER_BASELINE if number > 0 else 0):
            if git("tag", "-l", f"vell/{version}"):
                break  # a killed run got as far as the tag
            run_killed(argv, rng.uniform(0, full_run * 1.1), env)
            dates.add(utc_today())
            new = [stamped(date, by) for date in dates]
            for name, text in texts().items():
                assert text == old[name] or any(text == n[name] for n in new), (
                    f"{version}, kill {kill}: {name} is neither old nor stamped")
            for extra in entries(folder) - names:
                assert extra.startswith(".") and not extra.endswith(".toml"), extra
        if not git("tag", "-l", f"vell/{version}"):
            again = baseline(version)
            assert again.returncode == 0, f"{version}: {again.stderr}"
        dates.add(utc_today())
        now = texts()
        assert any(now == stamped(date, by) for date in dates), f"{version}: not every file is stamped"
        assert git("rev-parse", f"vell/{version}^{{commit}}") == git("rev-parse", "HEAD")
        # Everything stamped is in the tagged commit, and no temporary lies about.
        assert git("status", "--porcelain", "--untracked-files=all") == "", version
        old = now


SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
SIGNALLED_RUNS = 3

# How many requirements, where each lies below the requirements folder, and the open files
# allowed (None: as many as the test runner may open). Spread over more folders than the
# limit, a batch that kept a descriptor for each folder would fail.
LAYOUTS = {
    "one folder": (REQUIREMENTS, in_one_folder, None),
    "1,500 folders, 256 open files": (1500, lambda n: f"F{n:04d}/REQ-SYS-{n:04d}.toml", 256),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_a_baseline_ended_by_a_signal_leaves_each_file_old_or_stamped_and_nothing_else(vell, tmp_path,
                                                                                       layout):
    """Ctrl-C, a CI runner's SIGTERM or a closed terminal's SIGHUP at any moment: the run ends
    by that signal, and what it had begun to write is gone with it, so neither `git status`
    nor `git add -A` sees a temporary, without waiting for another run. However many folders
    the files lie in, a run needs only a few open files."""
    count, place, open_files = LAYOUTS[layout]
    root, folder, names, env, git = requirements_repo(tmp_path, count, place)
    limit = None if open_files is None else lambda: limited_open_files(open_files)

    def texts():
        return {name: (folder / name).read_bytes() for name in names}

    def baseline(version):
        return vell("--repo-root", str(root), "baseline", version, env=dict(env, NO_COLOR="1"),
                    preexec_fn=limit)

    git("config", "user.name", "Ann")
    result, full_run = timed(lambda: baseline("1.0.0"))
    assert result.returncode == 0, result.stderr
    old = texts()
    rng = random.Random(20261217)
    for number, with_signal in enumerate(SIGNALS):
        version, by = f"1.1.{number}", f"Ann {number}"
        git("config", "user.name", by)
        argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "baseline", version]
        dates = {utc_today()}
        for run in range(SIGNALLED_RUNS):
            if git("tag", "-l", f"vell/{version}"):
                break  # a run got as far as the tag
            where = f"{version}, {with_signal.name}, run {run}"
            status = run_killed(argv, rng.uniform(0, full_run), env, with_signal=with_signal,
                                open_files=open_files)
            assert status in (-with_signal, 0), f"{where}: exit status {status}"
            dates.add(utc_today())
            new = [stamped(date, by, count, place) for date in dates]
            extra = files_below(folder) - names
            assert not extra, f"{where}: {len(extra)} left behind, such as {sorted(extra)[:3]}"
            for name, text in texts().items():
                assert text == old[name] or any(text == n[name] for n in new), (
                    f"{where}: {name} is neither old nor stamped")
            untracked = [line for line in git("status", "--porcelain", "--untracked-files=all")
                         .splitlines() if line.startswith("??")]
            assert untracked == [], f"{where}: {untracked[:3]}"
        if not git("tag", "-l", f"vell/{version}"):
            again = baseline(version)
            assert again.returncode == 0, f"{version}: {again.stderr}"
        assert git("status", "--porcelain", "--untracked-files=all") == "", version
        old = texts()


def test_a_baseline_stopped_by_git_is_finished_by_running_it_again(vell, tmp_path):
    """A commit hook that refuses the stamp commit leaves the stamped file uncommitted; the
    same baseline run again the same day stamps nothing and still commits it, while files
    an earlier baseline stamped and committed stay out."""
    repo = Repo(tmp_path)
    repo.commit("first")

    def baseline(*args):
        return vell("--repo-root", str(repo.root), *args, env=dict(repo.env, NO_COLOR="1"))

    assert baseline("baseline", "1.0.0").returncode == 0
    new_file = ".vell/requirements/SYS/REQ-SYS-0003.toml"
    repo.write("requirements/SYS/REQ-SYS-0003.toml", small_requirement("REQ-SYS-0003", "New", "S."))
    repo.commit("a new requirement")
    hook = repo.root / ".git" / "hooks" / "pre-commit"
    hook.write_text("#!/bin/sh\necho refused >&2\nexit 1\n")
    hook.chmod(0o755)
    stopped = baseline("baseline", "1.1.0")
    assert (stopped.returncode, stopped.stdout) == (3, "")
    assert "git failed: refused" in stopped.stderr
    assert repo.git("status", "--porcelain") == f"M  {new_file}\n"

    hook.unlink()
    again = baseline("--json", "baseline", "1.1.0")
    assert again.returncode == 0, again.stderr
    assert json.loads(again.stdout)["stamped"] == [new_file]
    assert repo.git("log", "-1", "--format=%s").strip() == "baseline: stamp requirements at 1.1.0"
    assert repo.git("rev-parse", "vell/1.1.0^{commit}") == repo.git("rev-parse", "HEAD")
    assert repo.git("status", "--porcelain") == ""
