"""Files vell keeps, left by a git merge that stopped on a conflict: every reader's parse error
says that the file holds git's conflict markers, and the evidence file is made again as the
README says, taken from either side and recorded anew from the merged commit's results."""

import json
import os
import subprocess

import pytest

from support import (authoring_repo, git_env, git_work_tree, plain_env, verified_requirement,
                     write_files)

HINT = "(the file holds git's conflict markers; resolve the merge first)"

# Fails where the branch says the feature is broken, as a branch that broke it would.
TESTS = '''import os

from vell import verifies


@verifies("VA-SYS-0001-01")
def test_adds():
    assert os.environ.get("BROKEN") is None
'''


@pytest.fixture
def repo(tmp_path):
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": verified_requirement(
            [("VA-SYS-0001-01", "Adds")], criteria="The sum is right.")})
    write_files(root, {"tests/test_adds.py": TESTS, ".gitignore": "report.xml\n"})
    git(root, "add", "-A")
    git(root, "commit", "-qm", "base")
    return root


def git(root, *args, check=True):
    return subprocess.run(["git", *args], cwd=root, env=git_env(root.parent / "home"),
                          check=check, capture_output=True, text=True)


def record_run(vell, root, broken):
    """A real pytest run recorded with `vell verify`."""
    env = dict(os.environ, PYTHONPATH=os.environ["VELL_PYTHONPATH"])
    env.pop("PYTEST_ADDOPTS", None)
    if broken:
        env["BROKEN"] = "1"
    ran = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          "--junitxml=report.xml"], cwd=root, env=env, capture_output=True,
                         text=True)
    assert ran.returncode == (1 if broken else 0), ran.stdout + ran.stderr
    verified = vell("verify", "--results", "report.xml", cwd=root, env=plain_env())
    assert verified.returncode == (1 if broken else 0), verified.stdout + verified.stderr


def merge_conflicting(root, on_side, on_main):
    """`on_side` done and committed on a branch, `on_main` on the main line, then the branch
    merged into it: the merge stops on a conflict."""
    git(root, "checkout", "-qb", "side")
    on_side()
    git(root, "add", "-A")
    git(root, "commit", "-qm", "side")
    git(root, "checkout", "-q", "-")
    on_main()
    git(root, "add", "-A")
    git(root, "commit", "-qm", "main")
    merged = git(root, "merge", "side", check=False)
    assert merged.returncode == 1 and "CONFLICT" in merged.stdout, merged.stdout + merged.stderr


def test_an_evidence_file_in_conflict_says_so_and_is_made_again_from_the_merge(vell, repo):
    evidence = repo / ".vell" / "evidence.toml"
    merge_conflicting(repo, lambda: record_run(vell, repo, broken=True),
                      lambda: record_run(vell, repo, broken=False))
    conflicted = evidence.read_bytes()
    assert b"<<<<<<< " in conflicted

    for args in (["coverage"], ["verify", "--results", "report.xml"], ["context", "REQ-SYS-0001"]):
        ran = vell(*args, cwd=repo, env=plain_env())
        assert ran.returncode == 3, ran.stdout + ran.stderr
        assert "failed to parse TOML ./.vell/evidence.toml" in ran.stderr, ran.stderr
        assert "| <<<<<<< HEAD\n" in ran.stderr and ran.stderr.rstrip().endswith(HINT), ran.stderr
    as_json = vell("--json", "coverage", cwd=repo, env=plain_env())
    assert as_json.returncode == 3
    assert json.loads(as_json.stderr)["error"]["message"].rstrip().endswith(HINT)
    assert evidence.read_bytes() == conflicted

    # The README's way out: either side, the merge finished, the merged commit's results.
    git(repo, "checkout", "--theirs", ".vell/evidence.toml")
    git(repo, "add", ".vell/evidence.toml")
    git(repo, "commit", "--no-edit")
    merged = git(repo, "rev-parse", "HEAD").stdout.strip()
    record_run(vell, repo, broken=False)
    assert f'commit = "{merged}"' in evidence.read_text(encoding="utf-8")
    covered = vell("--json", "coverage", cwd=repo, env=plain_env())
    assert covered.returncode == 0, covered.stderr
    assert [row["status"] for row in json.loads(covered.stdout)["requirements"]] == ["verified"]


def _retitle(root, title):
    path = root / ".vell/requirements/SYS/REQ-SYS-0001.toml"
    path.write_text(path.read_text().replace('title = "Adding"', f'title = "{title}"'))


def test_an_item_file_in_conflict_says_so_at_its_marker(vell, repo, run_python):
    merge_conflicting(repo, lambda: _retitle(repo, "Adding up"), lambda: _retitle(repo, "Sums"))
    linted = vell("--json", "lint", cwd=repo, env=plain_env())
    assert linted.returncode == 1, linted.stdout + linted.stderr
    [unread] = [d for d in json.loads(linted.stdout)["diagnostics"] if d["code"] == "VL100"]
    assert unread["message"] == f"expected a key {HINT}"
    lines = (repo / unread["location"]["path"]).read_text().splitlines()
    assert lines[unread["location"]["line"] - 1] == "<<<<<<< HEAD"

    # The decorator's own reading of the requirement files says it too.
    decorated = run_python("import vell\ntry:\n    vell.verifies('VA-SYS-0001-01')\n"
                           "except RuntimeError as error:\n    print(error)\n", cwd=repo)
    assert decorated.returncode == 0, decorated.stderr
    assert "| <<<<<<< HEAD\n" in decorated.stdout
    assert decorated.stdout.rstrip().endswith(HINT), decorated.stdout


def _rename_project(root, name):
    path = root / ".vell/config.toml"
    path.write_text(path.read_text().replace('name = "demo"', f'name = "{name}"'))


def test_a_configuration_in_conflict_says_so(vell, repo):
    merge_conflicting(repo, lambda: _rename_project(repo, "calc"),
                      lambda: _rename_project(repo, "adder"))
    for args in (["lint"], ["coverage"]):
        ran = vell(*args, cwd=repo, env=plain_env())
        assert ran.returncode == 3, ran.stdout + ran.stderr
        assert ".vell/config.toml" in ran.stderr and ran.stderr.rstrip().endswith(HINT), ran.stderr
