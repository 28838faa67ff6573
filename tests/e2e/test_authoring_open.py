"""`vell open`: the requirement file in the user's editor, no shell in between."""

import json
import os
import stat

import pytest

from support import authoring_repo

REQUIREMENT = """id = "REQ-SYS-0001"
title = "Boot time"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall boot within 30 seconds."

[verification]
method = "Test"
level = "System"
phase = "Development"
"""


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path / "repo", "requirements/SYS", "needs", files={
        "requirements/SYS/REQ-SYS-0001.toml": REQUIREMENT,
        "needs/NEED-0001.toml": 'id = "NEED-0001"\ntitle = "T"\nstate = "Draft"\nstatement = "S."\n',
    })


@pytest.fixture
def bin_dir(tmp_path):
    """A directory with fake editors: `vi` records its arguments, `failing` exits with 1."""
    folder = tmp_path / "bin"
    folder.mkdir()
    log = tmp_path / "editor.log"
    scripts = {
        "vi": f'#!/bin/sh\nprintf "%s\\n" "$#" "$@" > "{log}"\n',
        "failing": "#!/bin/sh\nexit 1\n",
        "killed": "#!/bin/sh\nkill -9 $$\n",
    }
    for name, body in scripts.items():
        (folder / name).write_text(body)
        (folder / name).chmod(stat.S_IRWXU)
    return folder


def env_with(bin_dir, editor=None):
    env = {k: v for k, v in os.environ.items() if k != "EDITOR"}
    env["PATH"] = str(bin_dir) + os.pathsep + env.get("PATH", "")
    if editor is not None:
        env["EDITOR"] = editor
    return env


def test_unset_editor_runs_vi_with_the_file_path(vell, repo, bin_dir):
    before = (repo / ".vell/requirements/SYS/REQ-SYS-0001.toml").read_bytes()
    result = vell("open", "REQ-SYS-0001", cwd=repo, env=env_with(bin_dir))
    assert result.returncode == 0, result.stderr
    assert result.stdout == ""
    log = (bin_dir.parent / "editor.log").read_text()
    assert log == "1\n./.vell/requirements/SYS/REQ-SYS-0001.toml\n"
    assert (repo / ".vell/requirements/SYS/REQ-SYS-0001.toml").read_bytes() == before


def test_editor_from_the_environment_gets_the_path_under_the_given_root(vell, repo, bin_dir):
    result = vell("--repo-root", str(repo), "open", "REQ-SYS-0001", cwd=bin_dir.parent,
                  env=env_with(bin_dir, str(bin_dir / "vi")))
    assert result.returncode == 0, result.stderr
    log = (bin_dir.parent / "editor.log").read_text()
    assert log == "1\n" + str(repo / ".vell/requirements/SYS/REQ-SYS-0001.toml") + "\n"


@pytest.mark.parametrize("editor", ["/nonexistent/editor", "vi -n", ""])
def test_an_editor_that_cannot_start_fails_with_exit_3(vell, repo, bin_dir, editor):
    result = vell("open", "REQ-SYS-0001", cwd=repo, env=env_with(bin_dir, editor))
    assert result.returncode == 3
    assert "No such file or directory" in result.stderr or "Permission denied" in result.stderr
    assert not (bin_dir.parent / "editor.log").exists()


@pytest.mark.parametrize(
    "editor, status",
    [("failing", "exit status: 1"), ("killed", "signal: 9")],
)
def test_an_editor_that_fails_is_reported_with_its_status(vell, repo, bin_dir, editor, status):
    result = vell("open", "REQ-SYS-0001", cwd=repo, env=env_with(bin_dir, editor))
    assert result.returncode == 3
    assert result.stderr == f"  ✗ editor `{editor}` exited with status {status}\n"


def test_an_editor_value_that_is_not_utf8_falls_back_to_vi(vell, repo, bin_dir):
    env = {os.fsencode(k): os.fsencode(v) for k, v in env_with(bin_dir).items()}
    env[b"EDITOR"] = b"\xffeditor"
    result = vell("open", "REQ-SYS-0001", cwd=repo, env=env)
    assert result.returncode == 0, result.stderr
    assert (bin_dir.parent / "editor.log").exists()


@pytest.mark.parametrize(
    "args, code, error",
    [
        (["--json", "open", "REQ-SYS-0001"], 2,
         {"kind": "usage", "message": "`vell open` does not support --json"}),
        (["--json", "open", "REQ-NONE"], 2,
         {"kind": "usage", "message": "`vell open` does not support --json"}),
    ],
)
def test_json_is_refused_before_anything_is_looked_up(vell, repo, bin_dir, args, code, error):
    result = vell(*args, cwd=repo, env=env_with(bin_dir))
    assert result.returncode == code
    assert json.loads(result.stderr) == {"error": error}
    assert not (bin_dir.parent / "editor.log").exists()


@pytest.mark.parametrize("item", ["NEED-0001", "REQ-SYS-0002"])
def test_only_loaded_requirements_open(vell, repo, bin_dir, item):
    result = vell("open", item, cwd=repo, env=env_with(bin_dir))
    assert result.returncode == 3
    assert result.stderr == f"  ✗ requirement `{item}` not found\n"
    assert not (bin_dir.parent / "editor.log").exists()
