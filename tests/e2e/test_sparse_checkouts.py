"""Sparse checkouts that leave out files vell reads, and the index a sparse checkout shares its
version with. Every checkout is a real `file://` clone of one source repository whose evidence
comes from a real pytest run; what git records in the clone is the measure of what vell did."""

import json
import os
import shutil
import subprocess

import pytest

from reporting_repo import Repo
from support import verified_requirement


def start_requirement(n):
    return verified_requirement([(f"VA-SYS-{n:04d}-01", "Timed start")], id_=f"REQ-SYS-{n:04d}",
                                title=f"Start {n}", statement=f"The system shall start in {n} s.",
                                priority="High", criteria=f"The start takes at most {n} s.")


TESTS = """import vell


@vell.verifies("VA-SYS-0001-01")
def test_starts_in_one_second():
    assert True


# vell: verifies VA-SYS-0002-01
def test_starts_in_two_seconds():
    assert True
"""


@pytest.fixture(scope="module")
def source(tmp_path_factory):
    """Two verified requirements, a need and a stakeholder, the tests and their evidence."""
    repo = Repo(tmp_path_factory.mktemp("source"))
    for n in (1, 2):
        repo.write(f"requirements/SYS/REQ-SYS-{n:04d}.toml", start_requirement(n))
    (repo.root / "tests").mkdir()
    (repo.root / "tests" / "test_start.py").write_text(TESTS)
    (repo.root / "README.md").write_text("A project.\n")
    results = repo.root.parent / "results.xml"
    env = dict(os.environ, PYTHONPATH=os.environ["VELL_PYTHONPATH"])
    ran = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          f"--junitxml={results}", "tests"],
                         cwd=repo.root, env=env, capture_output=True, text=True)
    assert ran.returncode == 0, ran.stdout + ran.stderr
    verified = subprocess.run([os.environ["VELL_BIN"], "verify", "--results", str(results)],
                              cwd=repo.root, env=dict(repo.env, NO_COLOR="1"),
                              capture_output=True, text=True)
    assert verified.returncode == 0, verified.stderr
    repo.commit("verified")
    repo.results = results
    return repo


def run(vell, source, root, *args, env=None):
    return vell("--repo-root", str(root), *args, env=dict(env or source.env, NO_COLOR="1"))


def coverage(vell, source, root):
    result = run(vell, source, root, "--json", "coverage")
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)["summary"]


HIDDEN_EVIDENCE = ("  ✗ git error: `.vell/evidence.toml` is outside this sparse checkout and would be "
                   "taken for deleted; run `git sparse-checkout add '/.vell/**'`\n")
HIDDEN_ITEMS_AND_EVIDENCE = ("  ✗ git error: 4 item files and `.vell/evidence.toml` are outside this "
                             "sparse checkout and would be taken for deleted; run "
                             "`git sparse-checkout add '/.vell/**'`\n")


@pytest.mark.parametrize("patterns, hidden, message", [
    pytest.param(["/*", "!/.vell/evidence.toml"], [".vell/evidence.toml"], HIDDEN_EVIDENCE,
                 id="the evidence"),
    # Patterns that name files, not folders.
    pytest.param(["/*", "!*.toml", "/.vell/config.toml"],
                 [".vell/evidence.toml", ".vell/needs/NEED-0001.toml",
                  ".vell/requirements/SYS/REQ-SYS-0001.toml",
                  ".vell/requirements/SYS/REQ-SYS-0002.toml", ".vell/stakeholders/STK-001.toml"],
                 HIDDEN_ITEMS_AND_EVIDENCE, id="every TOML file but the configuration"),
])
def test_non_cone_patterns_hiding_the_evidence_are_refused_and_nothing_is_written(
        vell, source, tmp_path, patterns, hidden, message):
    root = source.clone(tmp_path / "sparse")
    source.git_in(root, "sparse-checkout", "set", "--no-cone", *patterns)
    assert not (root / ".vell/evidence.toml").exists()
    assert (root / ".vell/config.toml").exists()

    for args in (["coverage"], ["verify", "--results", str(source.results)]):
        result = run(vell, source, root, *args)
        assert (result.returncode, result.stdout, result.stderr) == (3, "", message), args

    # git sees the evidence as committed and still left out: nothing was written in its place.
    assert source.git_in(root, "status", "--porcelain", "--untracked-files=all") == ""
    assert not (root / ".vell/evidence.toml").exists()
    listed = source.git_in(root, "ls-files", "-t", *hidden).splitlines()
    assert listed == [f"S {path}" for path in sorted(hidden)]

    # The advice brings back what was left out, and vell answers as in the full repository.
    source.git_in(root, "sparse-checkout", "add", "/.vell/**")
    listed = source.git_in(root, "ls-files", "-t", *hidden).splitlines()
    assert listed == [f"H {path}" for path in sorted(hidden)]
    assert coverage(vell, source, root) == coverage(vell, source, source.root)
    assert coverage(vell, source, root)["verified"] == 2


def test_the_default_sparse_clone_names_the_sparse_checkout(vell, source, tmp_path):
    """`git clone --sparse` checks out the files at the top alone: no `.vell` folder at all."""
    root = source.clone(tmp_path / "sparse", "--sparse")
    assert sorted(p.name for p in root.iterdir()) == [".git", "README.md"]

    expected = ("  ✗ git error: `.vell/config.toml` is outside this sparse checkout; run "
                "`git sparse-checkout add .vell`\n")
    for args in (["lint"], ["coverage"]):
        result = run(vell, source, root, *args)
        assert (result.returncode, result.stdout, result.stderr) == (3, "", expected), args

    source.git_in(root, "sparse-checkout", "add", ".vell")
    assert source.git_in(root, "ls-files", "-t", ".vell/config.toml") == "H .vell/config.toml\n"
    # The tests stay outside the checkout: lint reads only what the advice brought back.
    assert not (root / "tests").exists()
    expected = run(vell, source, source.root, "lint")
    result = run(vell, source, root, "lint")
    assert (result.returncode, result.stdout) == (expected.returncode, expected.stdout)


def test_an_index_of_many_files_needs_no_git_program(vell, source, tmp_path):
    """`feature.manyFiles` makes git keep its index in version 4, which can carry the marks of a
    sparse checkout; a checkout that is not sparse is read without asking git."""
    root = source.clone(tmp_path / "many", "-c", "feature.manyFiles=true")
    assert (root / ".git/index").read_bytes()[:8] == b"DIRC\0\0\0\4"
    no_git = tmp_path / "bin"
    no_git.mkdir()
    env = dict(source.env, PATH=str(no_git))
    assert shutil.which("git", path=env["PATH"]) is None

    for args in (["lint"], ["--json", "coverage"]):
        expected = run(vell, source, source.root, *args)
        result = run(vell, source, root, *args, env=env)
        assert (result.returncode, result.stdout, result.stderr) == \
            (expected.returncode, expected.stdout, expected.stderr), args
    assert source.git_in(root, "status", "--porcelain") == ""
