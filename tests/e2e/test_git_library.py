"""The git library is loaded only when a command asks a question of git history: loading a
set inside a repository works without it, and a history command names it when it is missing."""

import ctypes.util

import pytest

from reporting_repo import Repo


@pytest.fixture
def broken_library_env(tmp_path):
    """An environment in which the dynamic loader finds a corrupt git library first."""
    soname = ctypes.util.find_library("git2")
    if soname is None:
        pytest.skip("the git library is not installed")
    libdir = tmp_path / "lib"
    libdir.mkdir()
    (libdir / soname).write_bytes(b"not a shared object\n")
    return soname, {"LD_LIBRARY_PATH": str(libdir), "NO_COLOR": "1"}


def test_loading_does_not_need_the_git_library(vell, tmp_path, broken_library_env):
    _, extra = broken_library_env
    repo = Repo(tmp_path)
    repo.commit("first")
    env = dict(repo.env, **extra)
    for args in (["rehash", "--all", "--dry-run"], ["lint"], ["--version"]):
        result = vell("--repo-root", str(repo.root), *args, env=env)
        assert result.returncode == 0, (args, result.stderr)


@pytest.mark.parametrize("args", [["diff", "HEAD", "HEAD"], ["baseline", "1.0.0", "--dry-run"]])
def test_history_commands_name_a_git_library_that_cannot_be_loaded(vell, tmp_path,
                                                                   broken_library_env, args):
    soname, extra = broken_library_env
    repo = Repo(tmp_path)
    repo.commit("first")
    result = vell("--repo-root", str(repo.root), *args, env=dict(repo.env, **extra))
    assert (result.returncode, result.stdout) == (3, "")
    assert f"cannot load the git library {soname}: " in result.stderr
