"""Ignore and exclude patterns are matched in one pass over the path: a short pattern of many
`**/` segments beside a deep test, which a backtracking matcher takes minutes over, answers
within a second in every command that scans, and still means what git says it means."""

import json
import subprocess
import time

import pytest

from support import plain_env, verified_project, verified_requirement

REQUIREMENT = verified_requirement([("VA-1", "Kept"), ("VA-2", "Skipped")], title="Deep tests",
                                   statement="The system shall find tests at any depth.")

DEPTH = 42
# 90 bytes, every segment a place to try at each folder of the path.
PATTERN = "**/" * 27 + "skip_*.py"


@pytest.fixture
def deep(tmp_path):
    folder = "tests/" + "".join(f"d{depth}/" for depth in range(DEPTH))
    return verified_project(tmp_path / "repo", REQUIREMENT, {
        folder + "test_kept.py": "# vell: verifies VA-1\ndef test_kept():\n    pass\n",
        folder + "skip_me.py": "# vell: verifies VA-2\ndef test_skipped():\n    pass\n",
    })


def place_pattern(root, where):
    if where == ".ignore":
        (root / ".ignore").write_text(f"# generated\n{PATTERN}\n")
    else:
        config = root / ".vell" / "config.toml"
        config.write_text(config.read_text() + f'\n[scan]\nexclude = ["{PATTERN}"]\n')


def timed(vell, root, *args):
    started = time.monotonic()
    try:
        # Long enough to tell a slow machine from a matcher that backtracks.
        result = vell(*args, cwd=root, env=plain_env(), timeout=30)
    except subprocess.TimeoutExpired:
        pytest.fail(f"vell {' '.join(args)} still ran after 30 seconds")
    return result, time.monotonic() - started


@pytest.mark.parametrize("where", [".ignore", "exclude"])
def test_a_pattern_of_many_double_stars_answers_within_a_second(vell, deep, where):
    place_pattern(deep, where)
    scan, took = timed(vell, deep, "--json", "scan")
    assert (scan.returncode, scan.stderr) == (0, ""), scan.stdout
    assert took < 1.0
    # The pattern still takes the file it names at that depth, and only that one.
    report = json.loads(scan.stdout)
    assert [link["test_name"] for link in report["links"]] == ["test_kept"]
    assert report["unlinked_activities"] == ["VA-2"]

    for command in (["lint"], ["coverage"], ["report"], ["context", "REQ-SYS-0001"]):
        result, took = timed(vell, deep, *command)
        assert result.returncode in (0, 1), (command, result.stderr)
        assert took < 1.0, command
