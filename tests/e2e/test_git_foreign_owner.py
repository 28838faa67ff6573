"""A clone owned by another user, as CI container jobs check out: the git library refuses it,
and vell says so, with the library's reason and the `safe.directory` setting that lifts the
refusal, instead of taking it for a folder outside any repository. The commands that need git
fail with it; `verify`, `review` and `report`, which do without a commit, warn with it."""

import os
import pwd

import pytest

from reporting_repo import Repo
from support import verified_requirement, verifies_tests, write_files

RESULTS = """<?xml version="1.0" encoding="utf-8"?>
<testsuites><testsuite name="pytest">
<testcase classname="tests.test_calc" name="test_adds" time="0.01"/>
</testsuite></testsuites>
"""


def other_user():
    if os.geteuid() != 0:
        pytest.skip("only root can give a clone to another user")
    try:
        return pwd.getpwnam("nobody").pw_uid
    except KeyError:
        pytest.skip("no user `nobody` to own the clone")


@pytest.fixture(scope="module")
def clone(tmp_path_factory):
    uid = other_user()
    tmp = tmp_path_factory.mktemp("foreign")
    source = Repo(tmp)
    source.write("requirements/SYS/REQ-SYS-0001.toml",
                 verified_requirement([("VA-SYS-0001-01", "Python addition")]))
    write_files(source.root, {
        "tests/test_calc.py": verifies_tests(("VA-SYS-0001-01", "test_adds", "assert 1 + 1 == 2"))})
    source.commit("first")
    root = source.clone(tmp / "clone")
    (tmp / "results.xml").write_text(RESULTS)
    for dirpath, dirnames, filenames in os.walk(root):
        for name in [dirpath, *(os.path.join(dirpath, n) for n in dirnames + filenames)]:
            os.lchown(name, uid, -1)
    return {"root": root, "env": source.env, "results": tmp / "results.xml", "home": source.home}


@pytest.fixture(params=["no-safe-directory", "another-safe-directory"])
def env(request, clone):
    """Without any `safe.directory` setting the library reports the missing setting; with one
    for another folder it reports the owner. Either way the refusal is for the owner."""
    home = clone["home"].parent / request.param
    home.mkdir(exist_ok=True)
    if request.param == "another-safe-directory":
        (home / ".gitconfig").write_text("[safe]\n\tdirectory = /elsewhere\n")
    return dict(clone["env"], HOME=str(home), NO_COLOR="1")


def refusal(clone):
    root = clone["root"]
    return (f"the git repository {root} belongs to another user, and the git library refuses it (",
            f"); if you trust it, run `git config --global --add safe.directory {root}`")


@pytest.mark.parametrize("args", [["log", "REQ-SYS-0001"], ["impact", "HEAD"], ["diff", "HEAD", "HEAD"],
                                  ["baseline", "1.0.0", "--dry-run"]])
def test_history_commands_fail_with_the_reason_and_the_fix(vell, clone, env, args):
    result = vell("--repo-root", str(clone["root"]), *args, env=env)
    assert (result.returncode, result.stdout) == (3, "")
    start, fix = refusal(clone)
    assert f"  ✗ git error: {start}" in result.stderr, result.stderr
    assert result.stderr.endswith(f"{fix}\n")
    assert "not inside a git repository" not in result.stderr


def test_verify_review_and_report_warn_with_the_reason_and_the_fix(vell, clone, env):
    start, fix = refusal(clone)
    verified = vell("--repo-root", str(clone["root"]), "verify", "--results", str(clone["results"]),
                    "--dry-run", env=env)
    assert verified.returncode == 0, verified.stderr
    assert f"  ! no commit to record evidence against: {start}" in verified.stderr, verified.stderr
    assert fix in verified.stderr
    # A review records the commit it was made at, as evidence does.
    reviewed = vell("--repo-root", str(clone["root"]), "review", "REQ-SYS-0001", "--dry-run", env=env)
    assert reviewed.returncode == 0, reviewed.stderr
    assert f"  ! no commit to record the review against: {start}" in reviewed.stderr
    assert fix in reviewed.stderr

    report = vell("--repo-root", str(clone["root"]), "report", env=env)
    assert report.returncode == 0, report.stderr
    assert "Commit" not in report.stdout
    assert f"  ! the report leaves out the commit and the baseline: {start}" in report.stderr
    assert fix in report.stderr
