"""The command line as users meet it: help, version, argument errors and exit codes."""

import json
import os

import pytest

GOLDEN = os.path.join(os.path.dirname(__file__), "..", "golden", "cli")

FOOTER = (
    "Exit codes:\n"
    "  0  success, nothing to report\n"
    "  1  findings: lint errors, failed or suspect verification, stale evidence\n"
    "  2  usage error: bad arguments or unsupported option\n"
    "  3  error: configuration, I/O or git failure\n"
)


def golden(name):
    with open(os.path.join(GOLDEN, name), encoding="utf-8") as f:
        return f.read()


def test_help_prints_the_full_help_with_the_footer(vell):
    result = vell("--help")
    assert result.returncode == 0
    assert result.stdout == golden("root_help.txt")
    assert result.stdout.endswith(FOOTER)
    assert result.stderr == ""


def test_command_help_matches_the_golden(vell):
    result = vell("help", "coverage")
    assert result.returncode == 0
    assert result.stdout == golden("coverage_help.txt")


@pytest.mark.parametrize(
    "args",
    [["help", "add"], ["add", "--help"], ["add", "-h"], ["help", "skills", "install"], ["-h"]],
)
def test_help_requests_exit_zero_on_stdout(vell, args):
    result = vell(*args)
    assert result.returncode == 0
    assert result.stdout.startswith(("Usage:", "Add", "Write", "Requirements"))
    assert result.stderr == ""


def test_long_help_shows_the_long_description(vell):
    long = vell("verify", "--help").stdout
    short = vell("verify", "-h").stdout
    assert "Reads JUnit XML" in long
    assert "Reads JUnit XML" not in short


def test_no_arguments_prints_help_on_stderr_and_exits_2(vell):
    result = vell()
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr.endswith(FOOTER)


@pytest.mark.parametrize(
    "args, mentions",
    [
        (["--json"], ["command"]),
        (["lint", "--bogus", "--json"], ["--bogus"]),
        (["coverage", "--strict", "--allow", "done"], ["done", "planned", "in-progress"]),
        (["coverage", "--allow", "planned"], ["--strict"]),
        (["verify", "--results", "r.xml", "--check", "--dry-run"], ["--check", "--dry-run"]),
        (["verify", "--check"], ["--results"]),
        (["export", "--format", "CSV"], ["csv", "json", "markdown"]),
        (["add", "--type", "t", "--title", "T", "--statement", "S"], ["--category"]),
        (["diff", "v1"], ["<TO>"]),
        (["frobnicate"], ["frobnicate"]),
    ],
)
def test_argument_errors_are_text_on_stderr_and_exit_2(vell, args, mentions):
    result = vell(*args)
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr.startswith("error: ")
    assert not result.stderr.lstrip().startswith("{")
    for mention in mentions:
        assert mention in result.stderr


def test_skills_without_subcommand_prints_its_help_and_exits_2(vell):
    result = vell("skills")
    assert result.returncode == 2
    assert result.stdout == ""
    assert "Usage: vell skills" in result.stderr
    assert "install" in result.stderr


@pytest.mark.parametrize("position", ["before", "after"])
def test_json_before_or_after_the_command_reports_errors_as_one_json_line(vell, tmp_path, position):
    # An empty directory is no repository, so the command fails whatever it would do there.
    args = ["--repo-root", str(tmp_path), "lint"]
    args = ["--json", *args] if position == "before" else [*args, "--json"]
    result = vell(*args, cwd=tmp_path)
    assert result.returncode == 3
    assert result.stdout == ""
    assert result.stderr.count("\n") == 1
    document = json.loads(result.stderr)
    assert list(document) == ["error"]
    assert list(document["error"]) == ["kind", "message"]
    assert document["error"]["kind"] == "error"


def test_search_takes_a_command_name_as_its_pattern(vell, tmp_path):
    # `lint` must become the pattern, not a second command: no argument error.
    result = vell("--repo-root", str(tmp_path), "search", "lint", cwd=tmp_path)
    assert result.returncode != 2
    assert not result.stderr.startswith("error: ")


@pytest.mark.parametrize(
    "args",
    [
        ["add", "--category", "SYS", "--type", "f", "--title", "T", "--statement", "S",
         "--parent", "A,B", "--parent", "C", "--activity", "a,b", "--dry-run"],
        ["coverage", "--strict", "--allow", "planned", "--allow", "in-progress", "-s"],
        ["skills", "install", "--for", "claude,universal", "--dry-run"],
        ["verify", "--results", "a.xml", "b.xml", "--check"],
        ["graph"],
    ],
)
def test_valid_command_lines_reach_their_command(vell, tmp_path, args):
    result = vell("--repo-root", str(tmp_path), *args, cwd=tmp_path)
    assert result.returncode != 2, result.stderr
    assert not result.stderr.startswith("error: ")
