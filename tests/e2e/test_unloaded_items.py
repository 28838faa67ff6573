"""Item files that do not load: every command but `lint` says so on standard error instead of
letting them vanish, `verify` removes no evidence that a lost file may account for and says
what it kept (`review` removes none anyway), and `coverage --strict` cannot pass."""

import json
import os
import subprocess
import tomllib

import pytest

from reporting_repo import Repo
from support import plain_env

REQUIREMENT = """id = "{id}"
title = "{title}"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "High"
statement = "{statement}"
{extra}
[verification]
method = "Test"
level = "System"
phase = "Development"
success_criteria = "It works."

[[verification.activities]]
id = "VA-{id}-01"
name = "Automated check"
"""

TESTS = '''import vell


@vell.verifies("VA-REQ-SYS-0001-01")
def test_boots():
    pass


@vell.verifies("VA-REQ-SYS-0002-01")
def test_stops():
    pass
'''

RESULTS = """<testsuite name="pytest">
  <testcase classname="tests.test_system" name="test_boots"/>
  <testcase classname="tests.test_system" name="test_stops"/>
</testsuite>
"""

BROKEN = ".vell/requirements/SYS/REQ-SYS-0002.toml"
# A TOML syntax error (an unterminated string) in the middle of a file that loaded before.
BROKEN_TEXT = 'id = "REQ-SYS-0002"\ntitle = "Arrêt d\'urgence\nstatement = "The system shall stop."\n'
# Valid TOML but no stakeholder record: a key the record does not define.
BROKEN_STAKEHOLDER = 'id = "STK-002"\nname = "Größe"\nmood = "cheerful"\n'
EVIDENCE = ".vell/evidence.toml"


def warning(files):
    return f"  ! {files} could not be read; `vell lint` shows why\n"


def kept(records):
    return (f"  ! kept {records} that no loaded requirement accounts for: none is removed while "
            "an item file cannot be read\n")


def json_warning(text):
    return json.dumps({"warning": {"message": text}}, separators=(",", ":"), ensure_ascii=False) + "\n"


ONE_FILE = warning("1 item file")
TWO_FILES = warning("2 item files")
KEPT_TWO = kept("2 evidence records")
JSON_ONE_FILE = json_warning("1 item file could not be read; `vell lint` shows why")
JSON_KEPT_TWO = json_warning("kept 2 evidence records that no loaded requirement accounts for: "
                             "none is removed while an item file cannot be read")


def run(repo, *args, env=None):
    """vell in the repository's root, with colour off and the repository's own HOME."""
    env = dict(plain_env(), HOME=str(repo.home), **(env or {}))
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=repo.root, env=env,
                          capture_output=True, text=True)


def recorded_repo(tmp_path, broken=True):
    """A committed repository whose two requirements have passing evidence, and a review of the
    second one; the second requirement's file is then broken in the work tree, unless `broken`
    is false."""
    repo = Repo(tmp_path)
    repo.write("requirements/SYS/REQ-SYS-0001.toml", REQUIREMENT.format(
        id="REQ-SYS-0001", title="Boot", statement="The system shall boot.",
        extra='\n[trace]\nsatisfies = ["NEED-0001"]\n'))
    repo.write("requirements/SYS/REQ-SYS-0002.toml", REQUIREMENT.format(
        id="REQ-SYS-0002", title="Arrêt d'urgence", statement="The system shall stop.", extra=""))
    (repo.root / "tests").mkdir()
    (repo.root / "tests" / "test_system.py").write_text(TESTS)
    (repo.root / "results.xml").write_text(RESULTS)
    # Recorded against a commit, as evidence usually is. A fixed date gives two such
    # repositories the same commits.
    repo.commit("requirements", date="2025-03-04T05:06:07+00:00")
    recorded = run(repo, "verify", "--results", "results.xml")
    assert recorded.returncode == 0, recorded.stdout + recorded.stderr
    reviewed = run(repo, "review", "REQ-SYS-0002", "--note", "still holds")
    assert reviewed.returncode == 0, reviewed.stdout + reviewed.stderr
    repo.commit("evidence", date="2025-03-04T05:06:07+00:00")
    settled = run(repo, "coverage", "--strict")
    assert (settled.returncode, settled.stderr) == (0, ""), settled.stdout
    if broken:
        (repo.root / BROKEN).write_text(BROKEN_TEXT)
    return repo


def evidence_of(repo):
    with open(repo.root / EVIDENCE, "rb") as f:
        return tomllib.load(f)


@pytest.fixture
def repo(tmp_path):
    return recorded_repo(tmp_path)


def test_verify_keeps_the_evidence_of_a_requirement_it_cannot_load(repo):
    before = (repo.root / EVIDENCE).read_bytes()
    for extra in ([], ["--check"], ["--dry-run"]):
        done = run(repo, "verify", "--results", "results.xml", *extra)
        assert (done.returncode, done.stderr) == (0, ONE_FILE + KEPT_TWO), (extra, done.stdout)
        assert "Evidence changes" not in done.stdout
        assert "Evidence is up to date" in done.stdout
        assert (repo.root / EVIDENCE).read_bytes() == before

    as_json = run(repo, "--json", "verify", "--results", "results.xml")
    assert (as_json.returncode, as_json.stderr) == (0, JSON_ONE_FILE + JSON_KEPT_TWO)
    report = json.loads(as_json.stdout)
    assert (report["changes"], report["written"], report["up_to_date"]) == ([], False, True)
    assert (repo.root / EVIDENCE).read_bytes() == before


def test_verify_still_records_what_it_can_see(repo):
    """A failing run of the loaded requirement is recorded as ever; the other records stay."""
    before = evidence_of(repo)
    (repo.root / "results.xml").write_text(RESULTS.replace(
        'name="test_boots"/>', 'name="test_boots"><failure message="no"/></testcase>'))
    done = run(repo, "verify", "--results", "results.xml")
    assert (done.returncode, done.stderr) == (1, ONE_FILE + KEPT_TWO), done.stdout
    assert "~ VA-REQ-SYS-0001-01  passed → failed" in done.stdout
    after = evidence_of(repo)
    assert [(a["id"], a["outcome"]) for a in after["activity"]] == [
        ("VA-REQ-SYS-0001-01", "failed"), ("VA-REQ-SYS-0002-01", "passed")]
    assert after["activity"][1] == before["activity"][1]
    assert after["review"] == before["review"]


def test_review_keeps_the_evidence_without_a_word_of_keeping(repo):
    """A review removes no record, so it keeps none from removal: only the files are named."""
    before = evidence_of(repo)
    done = run(repo, "review", "REQ-SYS-0001")
    assert (done.returncode, done.stderr) == (0, ONE_FILE), done.stdout
    assert "Review recorded" in done.stdout
    after = evidence_of(repo)
    assert after["activity"] == before["activity"]
    assert [r["requirement"] for r in after["review"]] == ["REQ-SYS-0001", "REQ-SYS-0002"]
    assert after["review"][1] == before["review"][0]

    written = (repo.root / EVIDENCE).read_bytes()
    dry = run(repo, "--json", "review", "REQ-SYS-0001", "--dry-run")
    assert (dry.returncode, dry.stderr) == (0, JSON_ONE_FILE)
    assert json.loads(dry.stdout)["written"] is False
    assert (repo.root / EVIDENCE).read_bytes() == written


def test_coverage_strict_cannot_pass_while_an_item_file_does_not_load(repo):
    for args in (["coverage", "--strict"], ["--json", "coverage", "--strict"],
                 ["coverage", "--strict", "--allow", "planned", "--allow", "in-progress"]):
        done = run(repo, *args)
        assert done.returncode == 1, (args, done.stdout, done.stderr)
    relaxed = run(repo, "coverage")
    assert (relaxed.returncode, relaxed.stderr) == (0, ONE_FILE)
    # With the file gone rather than broken the same requirements are settled.
    (repo.root / BROKEN).unlink()
    gone = run(repo, "coverage", "--strict")
    assert (gone.returncode, gone.stderr) == (0, ""), gone.stdout
    assert gone.stdout == relaxed.stdout


# Every command that works on the loaded set without showing load findings, with arguments
# that write nothing into the repository. `verify` and `review` have tests of their own above.
WARNING_COMMANDS = [
    ["add", "--category", "SYS", "--type", "Functional", "--title", "New", "--statement",
     "The system shall idle.", "--dry-run"],
    ["add-activity", "REQ-SYS-0001", "--name", "Manual check", "--dry-run"],
    ["add-stakeholder", "--name", "Auditor", "--dry-run"],
    ["add-need", "--title", "Audit", "--statement", "Auditors need a log.", "--dry-run"],
    ["coverage"],
    ["graph"],
    ["context", "REQ-SYS-0001"],
    ["context", "REQ-SYS-0002"],
    ["impact", "HEAD"],
    ["trace", "REQ-SYS-0001"],
    ["baseline", "1.0.0", "--dry-run"],
    ["export", "--format", "csv", "--output", "../requirements.csv"],
    ["scan"],
    ["search", "system"],
    ["open", "REQ-SYS-0001"],
    ["log", "REQ-SYS-0001"],
    ["rehash", "--dry-run"],
    ["report"],
]
JSON_COMMANDS = [args for args in WARNING_COMMANDS if args[0] not in ("graph", "report", "open")]


@pytest.fixture(scope="module")
def broken_and_gone(tmp_path_factory):
    """The recorded repository with a requirement file and a stakeholder file broken, and the
    same repository with both files deleted instead."""
    broken = recorded_repo(tmp_path_factory.mktemp("broken"))
    broken.write("stakeholders/STK-002.toml", BROKEN_STAKEHOLDER)
    gone = recorded_repo(tmp_path_factory.mktemp("gone"))
    (gone.root / BROKEN).unlink()
    return broken, gone


# `open` starts the editor; `true` opens nothing and succeeds.
EDITOR = {"EDITOR": "true"}


def same_but_one_warning(broken, gone, args, expected_warning):
    with_files = run(broken, *args, env=EDITOR)
    without = run(gone, *args, env=EDITOR)
    assert with_files.stderr == expected_warning + without.stderr, args
    assert with_files.returncode == without.returncode, (args, with_files.stdout)
    assert with_files.stdout == without.stdout, args


@pytest.mark.parametrize("args", WARNING_COMMANDS, ids=lambda args: " ".join(args[:2]))
def test_one_warning_and_the_same_output_as_without_the_files(broken_and_gone, args):
    broken, gone = broken_and_gone
    same_but_one_warning(broken, gone, args, TWO_FILES)


@pytest.mark.parametrize("args", JSON_COMMANDS, ids=lambda args: " ".join(args[:2]))
def test_json_mode_warns_in_json_on_standard_error(broken_and_gone, args):
    broken, gone = broken_and_gone
    same_but_one_warning(broken, gone, ["--json", *args],
                         json_warning("2 item files could not be read; `vell lint` shows why"))


def test_lint_shows_the_files_the_others_count_and_diff_reads_none(broken_and_gone):
    broken, _ = broken_and_gone
    lint = run(broken, "--json", "lint")
    assert (lint.returncode, lint.stderr) == (1, "")
    unloaded = [d for d in json.loads(lint.stdout)["diagnostics"] if d["code"] == "VL100"]
    assert len(unloaded) == 2
    assert run(broken, "coverage").stderr == warning(f"{len(unloaded)} item files")
    # The difference between two revisions does not depend on the work tree's item files.
    diff = run(broken, "diff", "HEAD~0", "HEAD")
    assert (diff.returncode, diff.stderr) == (0, "")


# A copy of the second requirement's old text in a folder that sorts before the real file's,
# which is then reworded: the copy claims the id first, and the real file is dropped (VL101).
COPY = ".vell/requirements/.a/REQ-SYS-0002.toml"


def with_old_copy(repo):
    real = repo.root / BROKEN
    (repo.root / COPY).parent.mkdir()
    (repo.root / COPY).write_text(real.read_text())
    real.write_text(real.read_text().replace("shall stop.", "shall stop within a second."))
    return repo


@pytest.fixture(scope="module")
def duplicated(tmp_path_factory):
    return with_old_copy(recorded_repo(tmp_path_factory.mktemp("duplicated"), broken=False))


def test_a_duplicate_fails_coverage_strict_and_lint_names_it(duplicated):
    for args, warned in ((["coverage", "--strict"], ONE_FILE),
                         (["--json", "coverage", "--strict"], JSON_ONE_FILE)):
        done = run(duplicated, *args)
        assert (done.returncode, done.stderr) == (1, warned), (args, done.stdout)
    lint = run(duplicated, "--json", "lint")
    assert (lint.returncode, lint.stderr) == (1, "")
    found = [d for d in json.loads(lint.stdout)["diagnostics"] if d["code"] == "VL101"]
    assert [(d["location"]["path"], d["message"]) for d in found] == [
        (BROKEN, f"ID `REQ-SYS-0002` is already defined in ./{COPY}")]


@pytest.mark.parametrize("args", WARNING_COMMANDS + [
    ["verify", "--results", "results.xml", "--check"],
    ["review", "REQ-SYS-0001", "--dry-run"],
], ids=lambda args: " ".join(args[:2]))
def test_every_command_warns_of_a_duplicate(duplicated, args):
    done = run(duplicated, *args, env=EDITOR)
    assert done.stderr == ONE_FILE, (args, done.stdout)


def test_evidence_recorded_while_the_old_copy_wins_does_not_prove_the_reworded_file(tmp_path):
    """verify records what the loaded copy says; once the copy is gone the reworded file is
    Suspect, not Verified by a run it never had."""
    repo = with_old_copy(recorded_repo(tmp_path, broken=False))
    done = run(repo, "verify", "--results", "results.xml")
    assert (done.returncode, done.stderr) == (0, ONE_FILE), done.stdout
    (repo.root / COPY).unlink()
    statuses = {r["id"]: r["status"] for r in json.loads(run(repo, "--json", "coverage").stdout)[
        "requirements"]}
    assert statuses == {"REQ-SYS-0001": "verified", "REQ-SYS-0002": "suspect"}
