"""`vell graph`: the DOT text of the whole trace graph, printed unchanged."""

import json
import os
import shutil

import pytest

from support import plain_env

GOLDEN = os.path.join(os.path.dirname(__file__), "..", "golden", "analysis")


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    shutil.copytree(os.path.join(GOLDEN, "graph"), root)
    return root


def golden_dot():
    with open(os.path.join(GOLDEN, "graph.dot"), encoding="utf-8") as f:
        return f.read()


def test_prints_the_dot_text_unchanged(vell, repo):
    for args, cwd in [(["graph"], repo), (["--repo-root", str(repo), "graph"], None),
                      (["graph", "--format", "dot"], repo)]:
        done = vell(*args, cwd=cwd, env=plain_env())
        assert (done.returncode, done.stderr) == (0, ""), args
        assert done.stdout == golden_dot(), args


@pytest.mark.parametrize("args", [["--json", "graph"], ["graph", "--json"]])
def test_json_is_refused_before_anything_is_read(vell, tmp_path, args):
    # tmp_path holds no repository: the refusal must come before loading.
    done = vell(*args, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, "")
    assert json.loads(done.stderr) == {
        "error": {"kind": "usage", "message": "`vell graph` does not support --json"}
    }


def test_outside_a_repository_fails_with_nothing_on_stdout(vell, tmp_path):
    done = vell("graph", cwd=tmp_path, env=plain_env())
    assert (done.returncode, done.stdout) == (3, "")
    assert done.stderr.startswith("  ✗ io error on ")
