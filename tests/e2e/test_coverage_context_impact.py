"""`vell coverage`, `vell context` and `vell impact` over small repositories."""

import json
import subprocess

import pytest

from support import authoring_repo, git_work_tree, plain_env

REQUIREMENT = """id = "{id}"
title = "Title of {id}"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "{statement}"

[verification]
method = "Test"
level = "System"
phase = "Development"
{more}"""

ACTIVITY = """
[[verification.activities]]
id = "{id}"
name = "Run"
{status}"""


def requirement(rid, statement="It shall work.", criteria=True, activities=(), satisfies=()):
    more = 'success_criteria = "Works."\n' if criteria else ""
    for aid, status in activities:
        more += ACTIVITY.format(id=aid, status=f'status = "{status}"\n' if status else "")
    if satisfies:
        more += "\n[trace]\nsatisfies = [" + ", ".join(f'"{n}"' for n in satisfies) + "]\n"
    return REQUIREMENT.format(id=rid, statement=statement, more=more)


def need(nid, stakeholders=()):
    listed = ", ".join(f'"{s}"' for s in stakeholders)
    return (f'id = "{nid}"\ntitle = "Need {nid}"\nstate = "Draft"\nstakeholders = [{listed}]\n'
            f'statement = "Users need {nid}."\n')


@pytest.fixture
def repo(tmp_path):
    files = {
        "requirements/REQ-SYS-0001.toml": requirement(
            "REQ-SYS-0001", activities=[("VA-1", "Passed")], satisfies=["NEED-0001"]),
        "requirements/REQ-SYS-0002.toml": requirement("REQ-SYS-0002", activities=[("VA-2", None)]),
        "requirements/REQ-SYS-0003.toml": requirement(
            "REQ-SYS-0003", activities=[("VA-3", "Failed"), ("VA-4", "Passed")]),
        "requirements/REQ-SYS-0004.toml": requirement("REQ-SYS-0004", criteria=False),
        "needs/NEED-0001.toml": need("NEED-0001", ["STK-0001"]),
        "needs/NEED-0002.toml": need("NEED-0002"),
        "needs/NEED-0003.toml": need("NEED-0003", ["STK-0001", "STK-0001"]),
        "stakeholders/STK-0001.toml": 'id = "STK-0001"\nname = "Operator"\n',
    }
    return authoring_repo(tmp_path, "requirements", "needs", "stakeholders", files=files)


def test_coverage_text_sections(vell, repo):
    done = vell("coverage", cwd=repo, env=plain_env())
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == (
        "\n  Needs  Satisfied 1  ·  Unsatisfied 2  (3 total)\n"
        "\n  Unsatisfied needs — (none)  (no requirement satisfies this need)\n"
        "     ·  NEED-0002  Need NEED-0002\n"
        "\n  Unsatisfied needs — STK-0001  (no requirement satisfies this need)\n"
        "     ·  NEED-0003  Need NEED-0003\n"
        "     ·  NEED-0003  Need NEED-0003\n"
        "  Reqs   Verified 1  ·  Suspect 0  ·  Failed 1  ·  In Progress 0  ·  Planned 1  ·  Gap 1"
        "  (4 total)\n"
        "\n  Failed  (a verification activity failed)\n"
        "     ·  REQ-SYS-0003  (VA-3 failed)\n"
        "\n  Gap  (no activities or success criteria defined)\n"
        "     ·  REQ-SYS-0004\n"
        "\n  Planned  (activities defined, none executed)\n"
        "     ·  REQ-SYS-0002\n"
        "\n")
    short = vell("coverage", "--short", cwd=repo, env=plain_env())
    assert short.stdout == (
        "\n  Needs  Satisfied 1  ·  Unsatisfied 2  (3 total)\n"
        "  Reqs   Verified 1  ·  Suspect 0  ·  Failed 1  ·  In Progress 0  ·  Planned 1  ·  Gap 1"
        "  (4 total)\n\n")


def test_coverage_json_and_strict_exit(vell, repo):
    done = vell("--json", "coverage", "--strict", cwd=repo)
    assert done.returncode == 1
    report = json.loads(done.stdout)
    assert list(report) == ["summary", "requirements", "needs", "unsatisfied_needs"]
    assert report["summary"] == {"verified": 1, "failed": 1, "planned": 1, "gap": 1}
    assert report["requirements"][0] == {
        "id": "REQ-SYS-0001", "status": "verified",
        "activities": [["VA-1", {"state": "manual", "status": "Passed"}]],
        "activity_states": [{"id": "VA-1", "state": "manual", "status": "Passed"}]}
    assert report["needs"][0] == {"id": "NEED-0001", "satisfied_by": ["REQ-SYS-0001"]}
    assert report["unsatisfied_needs"] == 2


def test_coverage_allow_settles_planned_work_only(vell, tmp_path):
    files = {"requirements/REQ-SYS-0001.toml": requirement("REQ-SYS-0001", activities=[("VA-1", None)])}
    root = authoring_repo(tmp_path, "requirements", files=files)
    assert vell("coverage", "--strict", cwd=root).returncode == 1
    assert vell("coverage", "--strict", "--allow", "planned", cwd=root).returncode == 0
    assert vell("coverage", cwd=root).returncode == 0


def test_context_kinds_and_unknown_id(vell, repo):
    done = vell("--json", "context", "REQ-SYS-0001", cwd=repo)
    assert (done.returncode, done.stderr) == (0, "")
    record = json.loads(done.stdout)
    assert list(record) == ["kind", "path", "requirement", "ancestors", "children", "links",
                            "needs", "verification", "tests", "evidence", "diagnostics"]
    assert record["path"] == ".vell/requirements/REQ-SYS-0001.toml"
    assert record["needs"] == [{"id": "NEED-0001", "title": "Need NEED-0001",
                                "statement": "Users need NEED-0001."}]

    need_text = vell("context", "NEED-0002", cwd=repo, env=plain_env())
    assert need_text.stdout == (
        "\n  NEED-0002  Need NEED-0002  .vell/needs/NEED-0002.toml\n"
        "\n  Statement  Users need NEED-0002.\n"
        "\n  Satisfied by  (nothing yet)\n"
        "\n")

    for args in (["context", "req-sys-0001"], ["--json", "context", "NOPE"]):
        missing = vell(*args, cwd=repo)
        assert missing.returncode == 2
        assert missing.stdout == ""


def test_impact_reads_the_base_through_the_git_layer(vell, tmp_path):
    root = git_work_tree(tmp_path, "work")
    authoring_repo(root, "requirements", files={
        "requirements/REQ-SYS-0001.toml": requirement("REQ-SYS-0001")})
    env = plain_env()
    env.update(GIT_AUTHOR_NAME="T", GIT_AUTHOR_EMAIL="t@example.com", GIT_COMMITTER_NAME="T",
               GIT_COMMITTER_EMAIL="t@example.com", HOME=str(tmp_path / "home"))
    subprocess.run(["git", "add", "-A"], cwd=root, env=env, check=True)
    subprocess.run(["git", "commit", "-qm", "base"], cwd=root, env=env, check=True)

    same = vell("impact", "HEAD", cwd=root, env=env)
    assert (same.returncode, same.stdout) == (0, "  ✓ No requirement changes since HEAD\n")

    (root / ".vell/requirements/REQ-SYS-0001.toml").write_text(
        requirement("REQ-SYS-0001", statement="It shall work faster."))
    changed = vell("--json", "impact", "HEAD", cwd=root, env=env)
    assert json.loads(changed.stdout)["requirements"] == [{"id": "REQ-SYS-0001", "change": "semantic"}]

    for base in ("--output=x", "no-such-revision"):
        failed = vell("impact", "--", base, cwd=root, env=env)
        assert failed.returncode == 3
        assert failed.stdout == ""
    assert not (root / "x").exists()
