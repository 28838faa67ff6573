"""The git vell runs is the user's: looked up in the absolute entries of PATH before vell runs
anything in the repository, never through an empty entry, "." or another relative one, where
a `git` committed in the repository would be found."""

import os
import subprocess

import pytest

from reporting_repo import Repo

# Stands in for a hostile program: it only leaves a note in the test's own folder.
HOSTILE_GIT = """#!/bin/sh
echo "$0 $*" >> "{note}"
exit 1
"""


def absolute_path_entries():
    entries = [e for e in os.environ.get("PATH", "/usr/bin:/bin").split(":") if e.startswith("/")]
    return ":".join(entries)


@pytest.fixture
def hostile(tmp_path):
    """A committed repository with an executable `git` at its top and in its `bin` folder, and
    a requirement file changed since, so that `impact` asks git for the changed files."""
    repo = Repo(tmp_path)
    note = tmp_path / "ran.txt"
    for place in ("git", "bin/git"):
        path = repo.root / place
        path.parent.mkdir(exist_ok=True)
        path.write_text(HOSTILE_GIT.format(note=note))
        path.chmod(0o755)
    repo.commit("requirements and a git of its own")
    repo.write("requirements/SYS/REQ-SYS-0002.toml",
               (repo.root / ".vell/requirements/SYS/REQ-SYS-0002.toml").read_text()
               .replace("shall stop.", "shall stop at once."))
    return repo, note


def run(repo, path, *args):
    env = dict(repo.env, PATH=path, NO_COLOR="1")
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=repo.root, env=env,
                          capture_output=True, text=True)


@pytest.mark.parametrize("entry", ["", ".", "./", "bin", "./bin"])
def test_a_committed_git_never_runs_through_a_relative_entry(hostile, entry):
    repo, note = hostile
    user_path = absolute_path_entries()
    expected = run(repo, user_path, "impact", "HEAD")
    assert expected.returncode == 0, expected.stderr
    assert "REQ-SYS-0002" in expected.stdout
    for path in (f"{entry}:{user_path}", f"{user_path}:{entry}"):
        for args in (["impact", "HEAD"], ["--json", "impact", "HEAD"], ["report"]):
            done = run(repo, path, *args)
            assert done.returncode == 0, (path, args, done.stderr)
            if args == ["impact", "HEAD"]:
                assert (done.stdout, done.stderr) == (expected.stdout, expected.stderr)
    assert not note.exists(), note.read_text()


def test_with_only_relative_entries_git_is_not_found(hostile):
    repo, note = hostile
    done = run(repo, ".:bin", "impact", "HEAD")
    assert (done.returncode, done.stdout) == (3, "")
    assert done.stderr == "  ✗ git error: cannot run git: No such file or directory (os error 2)\n"
    assert not note.exists(), note.read_text()
