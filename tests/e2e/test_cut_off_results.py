"""A result file that a crashed runner left cut off, inside a failing test case, with or
without NUL bytes padding it to its allotted size, is a read error naming the file and where
it ends: `verify` exits 3 and records nothing from it, so neither `verify --check` nor a
`coverage --strict` after it can pass on what the file did not finish saying."""

import json
import os
import subprocess

import pytest

from support import plain_env, verified_project, verified_requirement, verifies_tests

REQUIREMENT = verified_requirement([("VA-SYS-0001-01", "Starts"), ("VA-SYS-0001-02", "Stops")],
                                   title="Start and stop", statement="The system shall start and stop.",
                                   priority="High", criteria="Both run.")

TESTS = verifies_tests(("VA-SYS-0001-01", "test_starts", "assert True"),
                       ("VA-SYS-0001-02", "test_stops", "assert True"))

HEAD = ('<?xml version="1.0" encoding="utf-8"?>\n'
        '<testsuites><testsuite name="pytest" errors="0" failures="1" tests="2">\n')
PASSES = '<testcase classname="tests.test_system" name="{}" time="0.001" />\n'
FAILS = ('<testcase classname="tests.test_system" name="{}" time="0.002">'
         '<failure message="assert False">def {}():\n&gt;       assert False\nE       assert False'
         '</failure></testcase>\n')
TAIL = "</testsuite></testsuites>\n"
# What the runner got out before it died: the first test passed, the second was failing.
CUT = (HEAD + PASSES.format("test_starts") +
       '<testcase classname="tests.test_system" name="test_stops" time="0.002">'
       '<failure message="assert False">def test_stops():\n&gt;       assert Fa')
EVIDENCE = ".vell/evidence.toml"


def results(*cases):
    return HEAD + "".join(cases) + TAIL


@pytest.fixture
def repo(tmp_path):
    return verified_project(tmp_path / "repo", REQUIREMENT, {"tests/test_system.py": TESTS})


def run(root, *args):
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=root, env=plain_env(),
                          capture_output=True, text=True)


def recorded(root, text):
    (root / "full.xml").write_text(text)
    done = run(root, "verify", "--results", "full.xml")
    assert done.returncode in (0, 1), done.stdout + done.stderr
    return (root / EVIDENCE).read_bytes()


def outcomes(root):
    report = json.loads(run(root, "--json", "coverage").stdout)
    return {state["id"]: state["state"] for state in report["requirements"][0]["activity_states"]}


# Padding as a runner that preallocates its file, or a file system that lost the last write,
# leaves it; the error names where the text ends, the first NUL byte when there is one.
PADDINGS = [
    ("", "unexpected end of input: `<failure>` is not closed at line 5, column 21"),
    ("\0" * 4096, "unexpected NUL byte at line 5, column 21"),
]


@pytest.mark.parametrize("padding,fault", PADDINGS, ids=["cut", "nul-padded"])
def test_a_cut_off_file_cannot_pass_a_check(repo, padding, fault):
    before = recorded(repo, results(PASSES.format("test_starts"), PASSES.format("test_stops")))
    (repo / "cut.xml").write_text(CUT + padding)
    for extra in (["--check"], [], ["--dry-run"]):
        done = run(repo, "verify", "--results", "cut.xml", *extra)
        assert (done.returncode, done.stdout) == (3, ""), extra
        assert done.stderr == f"  ✗ failed to parse test results cut.xml: {fault}\n", extra
    assert (repo / EVIDENCE).read_bytes() == before

    as_json = run(repo, "--json", "verify", "--results", "full.xml", "--results", "cut.xml",
                  "--check")
    assert (as_json.returncode, as_json.stdout) == (3, "")
    assert json.loads(as_json.stderr)["error"]["message"] == (
        f"failed to parse test results cut.xml: {fault}")


@pytest.mark.parametrize("padding,fault", PADDINGS, ids=["cut", "nul-padded"])
def test_a_cut_off_file_records_nothing_for_coverage_to_pass_on(repo, padding, fault):
    """The run before failed the first test; the cut-off run passed it before it died. None of
    that is recorded, so the set stays unsettled."""
    before = recorded(repo, results(FAILS.format("test_starts", "test_starts"),
                                    PASSES.format("test_stops")))
    assert outcomes(repo) == {"VA-SYS-0001-01": "failed", "VA-SYS-0001-02": "passed"}
    assert run(repo, "coverage", "--strict").returncode == 1

    (repo / "cut.xml").write_text(CUT + padding)
    done = run(repo, "verify", "--results", "cut.xml")
    assert (done.returncode, done.stderr) == (3, f"  ✗ failed to parse test results cut.xml: {fault}\n")
    assert (repo / EVIDENCE).read_bytes() == before
    assert outcomes(repo) == {"VA-SYS-0001-01": "failed", "VA-SYS-0001-02": "passed"}
    assert run(repo, "coverage", "--strict").returncode == 1
