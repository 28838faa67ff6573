"""Real pytest suites, run with --junitxml and recorded with `vell verify`: the names pytest
gives parametrised cases and the ways formatters write the decorator decide each
requirement's status in `vell coverage`."""

import json
import os
import subprocess

import pytest

from support import authoring_repo, git_work_tree, plain_env, write_files
from support import requirement_with_activities as requirement


@pytest.fixture
def repo(tmp_path):
    root = git_work_tree(tmp_path, "repo")
    files = {
        "requirements/SYS/REQ-SYS-0001.toml": requirement(1, "Index lookups"),
        "requirements/SYS/REQ-SYS-0002.toml": requirement(2, "Refuses unclosed text"),
        "requirements/SYS/REQ-SYS-0003.toml": requirement(3, "Accented", "Japanese", "Emoji",
                                                          "Windows path"),
        "requirements/SYS/REQ-SYS-0004.toml": requirement(4, "Long case", "Module path"),
        "requirements/SYS/REQ-SYS-0005.toml": requirement(5, "Single quotes"),
    }
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files=files)
    (root / "tests").mkdir()
    return root


def run_pytest(root, tmp_path, *files):
    """The JUnit XML of a real pytest run over `files`, the `vell` package importable."""
    report = tmp_path / "report.xml"
    env = dict(os.environ, PYTHONPATH=os.environ.get("VELL_PYTHONPATH", ""))
    env.pop("PYTEST_ADDOPTS", None)
    ran = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          f"--junitxml={report}", *files],
                         cwd=root, env=env, capture_output=True, text=True)
    assert ran.returncode in (0, 1), ran.stdout + ran.stderr
    return ran.stdout, report


def verify_and_cover(vell, root, report, failed=False):
    """Each activity's recorded outcome and each requirement's coverage status; verify exits 1
    when a linked test failed."""
    verified = vell("--json", "verify", "--results", str(report), cwd=root, env=plain_env())
    assert verified.returncode == (1 if failed else 0), verified.stdout + verified.stderr
    activities = json.loads(verified.stdout)["activities"]
    covered = vell("--json", "coverage", cwd=root, env=plain_env())
    assert covered.returncode == 0, covered.stdout + covered.stderr
    statuses = {row["id"]: row["status"] for row in json.loads(covered.stdout)["requirements"]}
    return activities, statuses


# Failed cases always count.

INDEX_TESTS = '''import pytest

from vell import verifies

TABLE = {"c": 3}


@verifies("VA-SYS-0001-01")
@pytest.mark.parametrize("key", ["a[0]", "b[1:2]", "c"])
def test_index(key):
    assert key in TABLE
'''

# The quoted "(" and "{" open nothing; a count that took them as brackets would run past the
# test, the closers on its last line bringing it back to zero, and give the link to the next
# test, which passes.
UNCLOSED_TESTS = '''import pytest

from vell import verifies


def balanced(text):
    depth = 0
    for c in text:
        depth += {"(": 1, "{": 1, ")": -1, "}": -1}.get(c, 0)
        if depth < 0:
            return False
    return depth == 0


def close(text):
    return text + ")" * text.count("(")


@verifies("VA-SYS-0002-01")
@pytest.mark.parametrize('text', ['(a', 'b{'])
def test_close_balances_the_text(text):
    assert balanced(close(text)), 'left open: ' + close(text).rstrip(')}')


def test_balanced_text_is_accepted():
    assert balanced('(a){b}')
'''


def test_failed_cases_whose_ids_hold_brackets_fail_the_requirement(vell, repo, tmp_path):
    (repo / "tests" / "test_index.py").write_text(INDEX_TESTS)
    summary, report = run_pytest(repo, tmp_path, "tests")
    assert "2 failed, 1 passed" in summary, summary
    assert 'name="test_index[a[0]]"' in report.read_text()

    activities, statuses = verify_and_cover(vell, repo, report, failed=True)
    assert activities["VA-SYS-0001-01"] == {
        "tests": ["tests/test_index.py::test_index[a[0]]",
                  "tests/test_index.py::test_index[b[1:2]]",
                  "tests/test_index.py::test_index[c]"],
        "any_failed": True, "missing": []}
    assert statuses["REQ-SYS-0001"] == "failed"


def test_single_quoted_bracket_keeps_the_link_on_its_test(vell, repo, tmp_path):
    (repo / "tests" / "test_unclosed.py").write_text(UNCLOSED_TESTS)
    summary, report = run_pytest(repo, tmp_path, "tests")
    assert "1 failed, 2 passed" in summary, summary

    scanned = vell("--json", "scan", cwd=repo, env=plain_env())
    [link] = json.loads(scanned.stdout)["links"]
    assert (link["test_name"], link["test_line"]) == ("test_close_balances_the_text", 21)
    activities, statuses = verify_and_cover(vell, repo, report, failed=True)
    assert activities["VA-SYS-0002-01"] == {
        "tests": ["tests/test_unclosed.py::test_close_balances_the_text[(a]",
                  "tests/test_unclosed.py::test_close_balances_the_text[b{]"],
        "any_failed": True, "missing": []}
    assert statuses["REQ-SYS-0002"] == "failed"


# A bracket in a comment, or in a string that goes on over lines, keeps no decorator open: a
# count that took it as one would run past the test and give the link to the one after it,
# which passes, or to none at all.
COMMENTED_TESTS = '''import pytest

from vell import verifies


@verifies("VA-SYS-0006-01")
@pytest.mark.parametrize("n", [1, 2, 3])  # sizes (in bytes
def test_size(n):
    assert n > 5  # fails for now :)


def test_next():
    assert True
'''

XFAIL_TESTS = """import pytest

from vell import verifies


@verifies("VA-SYS-0007-01")
@pytest.mark.xfail(reason='''slow,
    see notes (in the README.''')
def test_slow():
    assert False


def test_fast():
    assert True
"""


def test_comments_and_strings_over_lines_keep_the_link_on_its_test(vell, repo, tmp_path):
    write_files(repo, {".vell/requirements/SYS/REQ-SYS-0006.toml": requirement(6, "Sizes"),
                       ".vell/requirements/SYS/REQ-SYS-0007.toml": requirement(7, "Slow path"),
                       "tests/test_commented.py": COMMENTED_TESTS,
                       "tests/test_xfail.py": XFAIL_TESTS})
    summary, report = run_pytest(repo, tmp_path, "tests")
    assert "3 failed, 2 passed, 1 xfailed" in summary, summary

    scanned = vell("--json", "scan", cwd=repo, env=plain_env())
    assert scanned.returncode == 0, scanned.stdout + scanned.stderr
    assert [(link["activity"], link["test_name"], link["test_line"])
            for link in json.loads(scanned.stdout)["links"]] == [
        ("VA-SYS-0006-01", "test_size", 8), ("VA-SYS-0007-01", "test_slow", 9)]
    linted = vell("--json", "lint", cwd=repo, env=plain_env())
    assert not [finding for finding in json.loads(linted.stdout)["diagnostics"]
                if finding.get("location", {}).get("path", "").startswith("tests/")], linted.stdout

    activities, statuses = verify_and_cover(vell, repo, report, failed=True)
    assert activities["VA-SYS-0006-01"] == {
        "tests": [f"tests/test_commented.py::test_size[{n}]" for n in (1, 2, 3)],
        "any_failed": True, "missing": []}
    assert statuses["REQ-SYS-0006"] == "failed"


# pytest's own forms of names and of the decorator link as the plain ones do.

WORD_TESTS = r'''import pytest

from vell import verifies


@verifies("VA-SYS-0003-01", case="façade")
@verifies("VA-SYS-0003-02", case="日本")
@verifies("VA-SYS-0003-03", case="ok 👍")
@verifies("VA-SYS-0003-04", case="C:\\Users\\José")
@pytest.mark.parametrize("word", ["façade", "日本", "ok 👍", "C:\\Users\\José"])
def test_word(word):
    assert word.strip()
'''

# As black writes a decorator too long for its line, and one with a trailing comma.
FORMATTED_TESTS = '''import pytest

import vell
from vell import verifies

LONG = "the case whose name is long enough to push the decorator past the line"


@verifies(
    "VA-SYS-0004-01",
    case="the case whose name is long enough to push the decorator past the line",
)
@pytest.mark.parametrize("name", [LONG, "short"])
def test_long_case(name):
    assert name


class TestModulePath:
    @vell.verifies(
        "VA-SYS-0004-02",
    )
    def test_module_path(self):
        assert True


@verifies(
    'VA-SYS-0005-01',
)
def test_single_quotes():
    assert True
'''


def test_escaped_non_ascii_ids_answer_their_cases(vell, repo, tmp_path):
    (repo / "tests" / "test_words.py").write_text(WORD_TESTS, encoding="utf-8")
    summary, report = run_pytest(repo, tmp_path, "tests")
    assert "4 passed" in summary, summary
    xml = report.read_text()
    for escaped in (r"fa\xe7ade", r"\u65e5\u672c", r"ok \U0001f44d", r"C:\\Users\\Jos\xe9"):
        assert f'name="test_word[{escaped}]"' in xml, xml

    activities, statuses = verify_and_cover(vell, repo, report)
    assert {activity: run["tests"] for activity, run in activities.items()} == {
        "VA-SYS-0003-01": [r"tests/test_words.py::test_word[fa\xe7ade]"],
        "VA-SYS-0003-02": [r"tests/test_words.py::test_word[\u65e5\u672c]"],
        "VA-SYS-0003-03": [r"tests/test_words.py::test_word[ok \U0001f44d]"],
        "VA-SYS-0003-04": [r"tests/test_words.py::test_word[C:\\Users\\Jos\xe9]"],
    }
    assert statuses["REQ-SYS-0003"] == "verified"


def test_decorator_split_as_black_writes_it_links(vell, repo, tmp_path):
    (repo / "tests" / "test_formatted.py").write_text(FORMATTED_TESTS)
    summary, report = run_pytest(repo, tmp_path, "tests")
    assert "4 passed" in summary, summary

    scanned = vell("--json", "scan", cwd=repo, env=plain_env())
    long_case = "the case whose name is long enough to push the decorator past the line"
    assert [(link["activity"], link["line"], link.get("case"), link["test_name"], link["test_line"])
            for link in json.loads(scanned.stdout)["links"]] == [
        ("VA-SYS-0004-01", 9, long_case, "test_long_case", 14),
        ("VA-SYS-0004-02", 19, None, "test_module_path", 22)]
    activities, statuses = verify_and_cover(vell, repo, report)
    assert {activity: run["tests"] for activity, run in activities.items()} == {
        "VA-SYS-0004-01": [f"tests/test_formatted.py::test_long_case[{long_case}]"],
        "VA-SYS-0004-02": ["tests/test_formatted.py::test_module_path"],
    }
    # Single quotes stay unrecognised, split or not.
    assert (statuses["REQ-SYS-0004"], statuses["REQ-SYS-0005"]) == ("verified", "planned")
