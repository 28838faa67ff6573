"""`vell lint`: the success line, findings with shown paths, counts and exit codes."""

import json

import pytest

from support import authoring_repo, plain_env

REQUIREMENT = """id = "REQ-SYS-0001"
title = "Boot time"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall boot within 30 seconds."

[verification]
method = "Test"
level = "System"
phase = "Development"
"""

NEED = """id = "NEED-000{n}"
title = "Need {n}"
state = "Draft"
statement = "Operators need {n}."
"""


@pytest.fixture
def repo(tmp_path):
    """One requirement, three needs, no stakeholders, and no findings."""
    files = {"requirements/SYS/REQ-SYS-0001.toml": REQUIREMENT}
    for n in (1, 2, 3):
        files[f"needs/NEED-000{n}.toml"] = NEED.format(n=n)
    return authoring_repo(tmp_path / "repo", "requirements/SYS", "needs", "stakeholders",
                          files=files)


def test_clean_repository_prints_the_checked_items(vell, repo):
    text = vell("lint", cwd=repo, env=plain_env())
    assert (text.returncode, text.stderr) == (0, "")
    assert text.stdout == "  ✓ No lint findings (1 requirement, 3 needs, 0 stakeholders)\n"

    as_json = vell("lint", "--json", cwd=repo)
    assert (as_json.returncode, as_json.stderr) == (0, "")
    report = json.loads(as_json.stdout)
    assert report == {"errors": 0, "warnings": 0, "checked": 4, "diagnostics": []}
    assert list(report) == ["errors", "warnings", "checked", "diagnostics"]


STALE = "v1:" + "0" * 64


def test_warnings_alone_exit_0_with_a_dim_zero_errors(vell, repo, vell_env):
    need = repo / ".vell" / "needs" / "NEED-0002.toml"
    need.write_text(need.read_text() + f'content_hash = "{STALE}"\n')
    text = vell("lint", cwd=repo, env={**vell_env, "CLICOLOR_FORCE": "1"})
    assert (text.returncode, text.stderr) == (0, "")
    assert text.stdout.endswith(
        "\n  \x1b[2m0 errors\x1b[0m  ·  \x1b[1;33m1 warning\x1b[0m  \x1b[2m(4 checked)\x1b[0m\n")

    as_json = vell("--json", "lint", cwd=repo)
    assert as_json.returncode == 0
    report = json.loads(as_json.stdout)
    assert (report["errors"], report["warnings"], report["checked"]) == (0, 1, 4)
    [finding] = report["diagnostics"]
    message = finding.pop("message")
    assert message.startswith("content hash is stale (stored v1:00000000, computed v1:")
    assert finding == {
        "severity": "warning", "code": "VL021",
        "subject": {"kind": "need", "id": "NEED-0002"},
        "location": {"path": ".vell/needs/NEED-0002.toml", "line": 5, "column": 1},
    }


def test_one_error_among_warnings_exits_1(vell, repo):
    for n in (1, 2):
        need = repo / ".vell" / "needs" / f"NEED-000{n}.toml"
        need.write_text(need.read_text() + f'content_hash = "{STALE}"\n')
    requirement = repo / ".vell" / "requirements" / "SYS" / "REQ-SYS-0001.toml"
    requirement.write_text(requirement.read_text().replace('"Medium"', '"Urgent"'))
    for args in (["lint"], ["lint", "--json"]):
        assert vell(*args, cwd=repo, env=plain_env()).returncode == 1, args
    report = json.loads(vell("lint", "--json", cwd=repo).stdout)
    assert [(d["code"], d["severity"]) for d in report["diagnostics"]] == [
        ("VL005", "error"), ("VL021", "warning"), ("VL021", "warning")]
    assert (report["errors"], report["warnings"]) == (1, 2)


@pytest.fixture
def broken(repo):
    """The clean repository with one requirement file that no longer parses."""
    (repo / ".vell" / "requirements" / "SYS" / "REQ-SYS-0002.toml").write_text("id = \n")
    return repo


def test_an_error_exits_1_and_its_file_is_not_checked(vell, broken):
    text = vell("lint", cwd=broken, env=plain_env())
    assert (text.returncode, text.stderr) == (1, "")
    lines = text.stdout.splitlines()
    assert lines[0].split() == ["Location", "ID", "Severity", "Code", "Message"]
    assert lines[1].split()[:4] == [".vell/requirements/SYS/REQ-SYS-0002.toml:1", "-", "error",
                                    "VL100"]
    assert lines[-2:] == ["", "  1 error  ·  0 warnings  (4 checked)"]

    as_json = vell("--json", "lint", cwd=broken)
    assert as_json.returncode == 1
    report = json.loads(as_json.stdout)
    assert (report["errors"], report["warnings"], report["checked"]) == (1, 0, 4)
    [finding] = report["diagnostics"]
    assert finding["code"] == "VL100"
    assert finding["location"] == {"path": ".vell/requirements/SYS/REQ-SYS-0002.toml",
                                   "line": 1, "column": 6}


@pytest.mark.parametrize("root_arg", ["absolute", "relative", "dot-slash"])
def test_locations_are_relative_to_the_given_root(vell, broken, root_arg):
    args, cwd = {
        "absolute": (["--repo-root", str(broken)], None),
        "relative": (["--repo-root", "repo"], broken.parent),
        "dot-slash": (["--repo-root", "./"], broken),
    }[root_arg]
    done = vell(*args, "lint", "--json", cwd=cwd)
    assert done.returncode == 1, done.stderr
    [finding] = json.loads(done.stdout)["diagnostics"]
    assert finding["location"]["path"] == ".vell/requirements/SYS/REQ-SYS-0002.toml"


def test_summary_counts_are_styled_by_value(vell, broken, vell_env):
    done = vell("lint", cwd=broken, env={**vell_env, "CLICOLOR_FORCE": "1"})
    assert done.stdout.endswith(
        "\n  \x1b[1;31m1 error\x1b[0m  ·  \x1b[2m0 warnings\x1b[0m  \x1b[2m(4 checked)\x1b[0m\n")


@pytest.mark.parametrize("case, message_start", [
    ("missing configuration", "io error on ./.vell/config.toml: "),
    ("schema_version = 2",
     "./.vell/config.toml has schema_version 2, but this vell supports schema_version 1"),
    ("invalid identifier pattern", "invalid id pattern regex `(`: "),
])
def test_an_unusable_repository_exits_3_with_nothing_on_stdout(vell, repo, case, message_start):
    config = repo / ".vell" / "config.toml"
    if case == "missing configuration":
        config.unlink()
    elif case == "schema_version = 2":
        config.write_text(config.read_text().replace("schema_version = 1", "schema_version = 2"))
    else:
        config.write_text(config.read_text().replace(
            "[identification]\n", "[identification]\nid_pattern = \"(\"\n"))
    text = vell("lint", cwd=repo, env=plain_env())
    assert (text.returncode, text.stdout) == (3, ""), text.stderr
    assert text.stderr.startswith("  ✗ " + message_start)
    as_json = vell("lint", "--json", cwd=repo)
    assert (as_json.returncode, as_json.stdout) == (3, "")
    error = json.loads(as_json.stderr)["error"]
    assert error["kind"] == "error" and error["message"].startswith(message_start)


def test_an_id_pattern_that_runs_out_of_its_budget_is_a_configuration_error(vell, repo):
    # The identifier matches the second branch, but the first one backtracks past the
    # engine's budget before that branch is tried: no verdict, so no VL001 either.
    identifier = "a" * 30 + "b"
    config = repo / ".vell" / "config.toml"
    config.write_text(config.read_text().replace(
        "[identification]\n", "[identification]\nid_pattern = '^(a|a)*c$|^a*b'\n"))
    requirements = repo / ".vell" / "requirements" / "SYS"
    (requirements / "REQ-SYS-0001.toml").unlink()
    (requirements / f"{identifier}.toml").write_text(
        REQUIREMENT.replace("REQ-SYS-0001", identifier))
    message = (f"invalid id pattern regex `^(a|a)*c$|^a*b`: cannot tell whether the ID "
               f"`{identifier}` matches it: match limit exceeded")
    text = vell("lint", cwd=repo, env=plain_env())
    assert (text.returncode, text.stdout, text.stderr) == (3, "", f"  ✗ {message}\n")
    as_json = vell("lint", "--json", cwd=repo)
    assert (as_json.returncode, as_json.stdout) == (3, "")
    assert json.loads(as_json.stderr) == {"error": {"kind": "error", "message": message}}


def test_link_findings_come_after_the_validation_findings(vell, broken):
    src = broken / "src"
    src.mkdir()
    (src / "lib.rs").write_text("// vell: verifies VA-404\nfn t() {}\n")
    text = vell("lint", cwd=broken, env=plain_env())
    assert text.returncode == 1
    lines = text.stdout.splitlines()
    assert lines[1].split()[3] == "VL100"
    assert lines[2].split()[:4] == ["src/lib.rs:1", "-", "error", "VL028"]
    assert lines[-1] == "  2 errors  ·  0 warnings  (4 checked)"

    report = json.loads(vell("--json", "lint", cwd=broken).stdout)
    assert [d["code"] for d in report["diagnostics"]] == ["VL100", "VL028"]
    assert report["diagnostics"][1]["location"] == {"path": "src/lib.rs", "line": 1, "column": 1}


def test_an_invalid_exclude_pattern_ends_lint_with_exit_3(vell, repo):
    config = repo / ".vell" / "config.toml"
    config.write_text(config.read_text() + '\n[scan]\nexclude = ["["]\n')
    text = vell("lint", cwd=repo, env=plain_env())
    assert (text.returncode, text.stdout) == (3, "")
    assert "invalid scan exclude pattern `[`: unclosed or invalid character class" in text.stderr
