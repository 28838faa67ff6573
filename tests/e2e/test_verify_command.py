"""`vell verify`: JUnit results recorded as evidence in `.vell/evidence.toml`, on fixture
repositories with real test sources, and with results written by real runners."""

import json
import os
import re
import shutil
import subprocess

import pytest

from support import (commit_all, git_work_tree, plain_env, verified_project, verified_requirement,
                     verifies_tests)

REQUIREMENT = verified_requirement([("VA-SYS-0001-01", "Python addition"),
                                    ("VA-SYS-0001-02", "C++ addition")])

CPP_TEST = """#include <gtest/gtest.h>

// vell: verifies VA-SYS-0001-02
TEST(Calc, Adds) { EXPECT_EQ(1 + 1, 2); }
"""

RESULTS = """<?xml version="1.0" encoding="utf-8"?>
<testsuites>
  <testsuite name="pytest"><testcase classname="tests.test_calc" name="test_adds" time="0.01"/></testsuite>
  <testsuite name="Calc"><testcase classname="Calc" name="Adds" file="tests/calc_test.cc"/></testsuite>
</testsuites>
"""

EVIDENCE = ".vell/evidence.toml"


def calculator_project(root):
    """A committed project whose two activities a Python and a C++ test verify, with results."""
    return verified_project(root, REQUIREMENT, {
        "tests/test_calc.py": verifies_tests(("VA-SYS-0001-01", "test_adds", "assert 1 + 1 == 2")),
        "tests/calc_test.cc": CPP_TEST,
        "results.xml": RESULTS,
    })


@pytest.fixture
def repo(tmp_path):
    return calculator_project(git_work_tree(tmp_path, "repo"))


def verify(vell, root, *args):
    return vell("--repo-root", str(root), "verify", *args, env=plain_env())


def test_first_run_records_and_second_run_writes_nothing(vell, repo):
    commit_all(repo)
    first = verify(vell, repo, "--results", str(repo / "results.xml"))
    assert first.returncode == 0, first.stderr
    assert "+ VA-SYS-0001-01  passed" in first.stdout
    assert "+ VA-SYS-0001-02  passed" in first.stdout
    assert "Evidence recorded" in first.stdout
    recorded = (repo / EVIDENCE).read_bytes()
    assert b'commit = "' in recorded

    second = verify(vell, repo, "--results", str(repo / "results.xml"))
    assert second.returncode == 0, second.stderr
    assert "Evidence is up to date" in second.stdout
    assert "Evidence changes" not in second.stdout
    assert (repo / EVIDENCE).read_bytes() == recorded


def test_check_and_dry_run_write_nothing(vell, repo):
    commit_all(repo)
    check = verify(vell, repo, "--results", str(repo / "results.xml"), "--check")
    assert check.returncode == 1
    assert ".vell/evidence.toml is out of date; run `vell verify` without --check and commit it" in check.stderr
    dry = verify(vell, repo, "--results", str(repo / "results.xml"), "--dry-run")
    assert dry.returncode == 0
    assert "Dry run: evidence not written" in dry.stdout
    both = verify(vell, repo, "--results", str(repo / "results.xml"), "--check", "--dry-run")
    assert both.returncode == 2
    assert not (repo / EVIDENCE).exists()


def test_unmatched_missing_and_malformed_results(vell, repo):
    (repo / "other.xml").write_text('<testsuite><testcase name="test_unrelated"/></testsuite>')
    unmatched = verify(vell, repo, "--results", str(repo / "other.xml"))
    assert unmatched.returncode == 1
    assert ("none of the 1 test results matched a linked test; check the results file and that "
            "`vell scan` finds the tests") in unmatched.stderr

    missing = repo / "missing.xml"
    gone = verify(vell, repo, "--results", str(repo / "results.xml"), str(missing))
    assert gone.returncode == 3
    assert f"io error on {missing}: No such file or directory (os error 2)" in gone.stderr
    (repo / "bad.xml").write_text("<testsuite><testcase name='a'></testsuite>")
    bad = verify(vell, repo, "--results", str(repo / "bad.xml"))
    assert bad.returncode == 3
    assert f"failed to parse test results {repo / 'bad.xml'}: mismatched end tag" in bad.stderr
    assert not (repo / EVIDENCE).exists()


def test_json_report_and_the_missing_commit_warning(vell, repo):
    text = verify(vell, repo, "--results", str(repo / "results.xml"))
    assert text.returncode == 0
    assert "no commit to record it against (no commits yet, or not a git repository)" in text.stderr
    (repo / EVIDENCE).unlink()
    done = vell("--repo-root", str(repo), "--json", "verify", "--results", str(repo / "results.xml"),
                env=plain_env())
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    report = json.loads(done.stdout)
    assert list(report) == ["test_results", "activities", "changes", "written", "up_to_date",
                            "commit", "unattached_links", "not_in_results"]
    assert report["commit"] is None
    assert report["written"] is True and report["up_to_date"] is False
    assert list(report["activities"]["VA-SYS-0001-01"]) == ["tests", "any_failed", "missing"]
    assert report["activities"]["VA-SYS-0001-01"]["tests"] == ["tests/test_calc.py::test_adds"]
    assert [c["kind"] for c in report["changes"]] == ["added", "added"]


def test_a_reported_file_with_dot_dot_still_names_its_file(vell, repo):
    """GoogleTest names the file through an include directory that ends in `..`; a result of
    the same test from another file is still left out."""
    (repo / "dotdot.xml").write_text(
        '<testsuite name="Calc">'
        f'<testcase classname="Calc" name="Adds" file="{repo}/tests/gtest/../calc_test.cc"/>'
        '<testcase classname="Calc" name="Adds" file="tests\\gtest\\..\\..\\other\\calc_test.cc">'
        '<failure message="other file"/></testcase>'
        '</testsuite>')
    done = vell("--repo-root", str(repo), "--json", "verify", "--results", str(repo / "dotdot.xml"),
                env=plain_env())
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout)
    assert report["activities"] == {
        "VA-SYS-0001-02": {"tests": ["tests/calc_test.cc::Adds"], "any_failed": False, "missing": []}}
    assert [(c["id"], c["kind"], c["outcome"]) for c in report["changes"]] == [
        ("VA-SYS-0001-02", "added", "passed")]


def test_records_made_before_the_first_commit_take_it_on_the_next_run(vell, repo):
    results = str(repo / "results.xml")
    first = verify(vell, repo, "--results", results)
    assert first.returncode == 0, first.stderr
    assert "run `vell verify` again after committing" in first.stderr
    assert b"commit = " not in (repo / EVIDENCE).read_bytes()

    commit_all(repo)
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=repo, capture_output=True, text=True,
                          check=True).stdout.strip()
    uncommitted = (repo / EVIDENCE).read_bytes()
    # Only a commit to store: nothing changed, so --check has nothing to fail for.
    check = verify(vell, repo, "--results", results, "--check")
    assert (check.returncode, check.stderr) == (0, ""), check.stdout
    assert "Evidence is up to date" in check.stdout
    assert (repo / EVIDENCE).read_bytes() == uncommitted

    again = vell("--repo-root", str(repo), "--json", "verify", "--results", results, env=plain_env())
    assert (again.returncode, again.stderr) == (0, ""), again.stdout
    report = json.loads(again.stdout)
    assert (report["changes"], report["written"], report["up_to_date"], report["commit"]) == (
        [], True, True, head)
    text = (repo / EVIDENCE).read_text()
    assert text.count(f'commit = "{head}"') == 2, text

    (repo / EVIDENCE).write_bytes(uncommitted)
    shown = verify(vell, repo, "--results", results)
    assert (shown.returncode, shown.stderr) == (0, ""), shown.stdout
    assert "Evidence changes" not in shown.stdout
    assert "Evidence recorded" in shown.stdout
    assert re.search(r"└─ changes +0\n$", shown.stdout), shown.stdout
    assert (repo / EVIDENCE).read_text() == text

    settled = verify(vell, repo, "--results", results)
    assert "Evidence is up to date" in settled.stdout
    assert (repo / EVIDENCE).read_text() == text


def test_real_runners(vell, repo, tmp_path):
    """pytest --junitxml over a decorated test and a GoogleTest binary's XML output."""
    commit_all(repo)
    pytest_xml = tmp_path / "pytest.xml"
    env = dict(os.environ, PYTHONPATH=os.environ.get("VELL_PYTHONPATH", ""))
    ran = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          f"--junitxml={pytest_xml}", "tests/test_calc.py"],
                         cwd=repo, env=env, capture_output=True, text=True)
    assert ran.returncode == 0, ran.stdout + ran.stderr
    results = [str(pytest_xml)]

    compiler = shutil.which("g++")
    if compiler and os.path.exists("/usr/lib/x86_64-linux-gnu/libgtest_main.a"):
        binary = tmp_path / "calc_test"
        subprocess.run([compiler, "-std=c++17", str(repo / "tests" / "calc_test.cc"), "-o", str(binary),
                        "-lgtest_main", "-lgtest", "-pthread"], check=True)
        gtest_xml = tmp_path / "gtest.xml"
        subprocess.run([str(binary), f"--gtest_output=xml:{gtest_xml}"], check=True,
                       capture_output=True)
        results.append(str(gtest_xml))

    done = vell("--repo-root", str(repo), "--json", "verify", "--results", *results, env=plain_env())
    assert done.returncode == 0, done.stdout + done.stderr
    activities = json.loads(done.stdout)["activities"]
    assert activities["VA-SYS-0001-01"]["tests"] == ["tests/test_calc.py::test_adds"]
    if len(results) == 2:
        assert activities["VA-SYS-0001-02"]["tests"] == ["tests/calc_test.cc::Adds"]
