"""Another file's test never answers a Python link. pytest and unittest runners name a test's
module in its class name, so a result of the same test name from another file is not the
link's result, even when it is the only one: a CI shard, a `-k` selection, a run where the
link's module failed to import. Results that do name the link's file, in every form pytest and
the runners of the shared corpus write, still count."""

import json
import os
import pathlib
import shutil
import subprocess

import pytest

from support import authoring_repo, git_work_tree, plain_env, write_files
from support import requirement_with_activities as requirement

SHARED = pathlib.Path(__file__).resolve().parents[2].parent / "shared"
CORPUS = SHARED / "conformance" / "junit" / "mikepenz__action-junit-report" / "test_results"


# The decorated test fails: the codec loses accents.
CODEC_TESTS = '''import unittest

from vell import verifies


def encode(text):
    return text.encode("ascii", "replace")


def decode(data):
    return data.decode("ascii")


@verifies("VA-SYS-0001-01")
def test_roundtrip():
    assert decode(encode("café")) == "café"


class TestCodec(unittest.TestCase):
    @verifies("VA-SYS-0002-01")
    def test_empty(self):
        self.assertEqual(decode(encode("")), "")
'''

# Undecorated tests of the same names, which pass.
CACHE_TESTS = '''import unittest


def test_roundtrip():
    cache = {"k": "café"}
    assert cache["k"] == "café"


class TestCache(unittest.TestCase):
    def test_empty(self):
        self.assertEqual({}, dict())
'''


@pytest.fixture
def repo(tmp_path):
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": requirement(1, "Round trip"),
        "requirements/SYS/REQ-SYS-0002.toml": requirement(2, "Empty text"),
    })
    write_files(root, {"tests/test_codec.py": CODEC_TESTS, "tests/test_cache.py": CACHE_TESTS})
    return root


def run_pytest(root, report, *args):
    """pytest's summary line of a real run with --junitxml=`report`, the `vell` package
    importable."""
    env = dict(os.environ, PYTHONPATH=os.environ.get("VELL_PYTHONPATH", ""))
    env.pop("PYTEST_ADDOPTS", None)
    ran = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          f"--junitxml={report}", *args],
                         cwd=root, env=env, capture_output=True, text=True)
    assert ran.returncode in (0, 1), ran.stdout + ran.stderr
    return ran.stdout.strip().splitlines()[-1]


def verify(vell, root, *reports, code=0):
    """The document of one `verify` call over `reports`; it exits 1 when a linked test failed
    or has no result."""
    args = [arg for report in reports for arg in ("--results", str(report))]
    verified = vell("--json", "verify", *args, cwd=root, env=plain_env())
    assert verified.returncode == code, verified.stdout + verified.stderr
    return json.loads(verified.stdout)


def statuses(vell, root):
    covered = vell("--json", "coverage", cwd=root, env=plain_env())
    assert covered.returncode == 0, covered.stdout + covered.stderr
    return {row["id"]: row["status"] for row in json.loads(covered.stdout)["requirements"]}


SHARDS = [
    pytest.param(["tests/test_cache.py"], "2 passed", id="the other file's shard"),
    pytest.param(["-k", "cache", "tests"], "2 passed, 2 deselected", id="a -k selection"),
    pytest.param(["--continue-on-collection-errors", "tests"], "2 passed, 1 error",
                 id="the link's module fails to import"),
]


@pytest.mark.parametrize("args, summary", SHARDS)
def test_another_files_pass_never_verifies_a_python_link(vell, repo, tmp_path, args, summary):
    if "error" in summary:
        codec = repo / "tests" / "test_codec.py"
        codec.write_text("import codec_that_is_gone\n" + CODEC_TESTS, encoding="utf-8")
    before = statuses(vell, repo)
    assert set(before.values()) != {"verified"}
    report = tmp_path / "report.xml"
    assert run_pytest(repo, report, *args).startswith(summary)
    assert 'name="test_roundtrip"' in report.read_text(encoding="utf-8")

    verified = verify(vell, repo, report, code=1)
    assert verified["activities"] == {}
    assert [(link["path"], link["test_name"]) for link in verified["not_in_results"]] == [
        ("tests/test_codec.py", "test_roundtrip"), ("tests/test_codec.py", "test_empty")]
    assert statuses(vell, repo) == before
    assert not (repo / ".vell" / "evidence.toml").exists()


def test_a_shard_after_the_full_run_leaves_the_links_own_failure(vell, repo, tmp_path):
    full = tmp_path / "full.xml"
    assert run_pytest(repo, full, "tests").startswith("1 failed, 3 passed")
    assert verify(vell, repo, full, code=1)["activities"] == {
        "VA-SYS-0001-01": {"tests": ["tests/test_codec.py::test_roundtrip"], "any_failed": True,
                           "missing": []},
        "VA-SYS-0002-01": {"tests": ["tests/test_codec.py::test_empty"], "any_failed": False,
                           "missing": []},
    }
    assert statuses(vell, repo) == {"REQ-SYS-0001": "failed", "REQ-SYS-0002": "verified"}
    evidence = (repo / ".vell" / "evidence.toml").read_bytes()

    shard = tmp_path / "shard.xml"
    run_pytest(repo, shard, "tests/test_cache.py")
    assert verify(vell, repo, shard, code=1)["activities"] == {}
    assert (repo / ".vell" / "evidence.toml").read_bytes() == evidence
    assert statuses(vell, repo)["REQ-SYS-0001"] == "failed"


def test_results_of_the_shared_corpus_that_name_the_links_file_still_count(vell, tmp_path):
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": requirement(1, "Succeeds", "Fails", "Errors"),
        "requirements/SYS/REQ-SYS-0002.toml": requirement(2, "Flaky"),
    })
    # pytest's classes name the module (python.test_sample); the flaky runner's name the module
    # and its class and report the file by an absolute path of the machine that ran it, where
    # test_bar.py holds an undecorated test of the same name.
    write_files(root, {
        "python/test_sample.py": (
            "from vell import verifies\n\n\n"
            '@verifies("VA-SYS-0001-01")\ndef test_which_succeeds():\n    pass\n\n\n'
            '@verifies("VA-SYS-0001-02")\ndef test_which_fails():\n    pass\n\n\n'
            '@verifies("VA-SYS-0001-03")\ndef test_with_error():\n    pass\n'),
        "bar/test_foo.py": ("import vell\n\n\nclass TestFoo:\n"
                            '    @vell.verifies("VA-SYS-0002-01")\n'
                            "    def test_foo(self):\n        pass\n"),
        "bar/test_bar.py": "class TestBar:\n    def test_foo(self):\n        pass\n",
    })
    reports = [CORPUS / "python" / "report.xml",
               CORPUS / "flaky_retries" / "flaky_with_classname_file.xml"]
    copies = []
    for report in reports:
        copies.append(tmp_path / f"{report.parent.name}.xml")
        shutil.copyfile(report, copies[-1])

    assert verify(vell, root, *copies, code=1)["activities"] == {
        "VA-SYS-0001-01": {"tests": ["python/test_sample.py::test_which_succeeds"],
                           "any_failed": False, "missing": []},
        "VA-SYS-0001-02": {"tests": ["python/test_sample.py::test_which_fails"],
                           "any_failed": True, "missing": []},
        "VA-SYS-0001-03": {"tests": ["python/test_sample.py::test_with_error"],
                           "any_failed": True, "missing": []},
        "VA-SYS-0002-01": {"tests": ["bar/test_foo.py::test_foo"], "any_failed": True,
                           "missing": []},
    }
