"""`vell coverage`, `vell context` and `vell impact` over small repositories."""

import json
import os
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


# One requirement per status and per hand-written status; the evidence is written by hand
# against the hashes `vell rehash` stores, so every suspect reason can be staged exactly.
LINKED_SOURCE = "".join(f"// vell: verifies {a}\nTEST(Checks, {a.replace('-', '')}) {{}}\n\n"
                        for a in ("VA-01", "VA-02", "VA-03", "VA-05", "VA-07", "VA-08", "VA-09",
                                  "VA-10"))


def with_parent(text, parent):
    return text + f'\n[trace]\nparents = ["{parent}"]\n'


@pytest.fixture
def status_repo(tmp_path):
    r = lambda n: f"REQ-SYS-00{n:02d}"  # noqa: E731
    files = {
        # verified by a passed record of the current wording
        r(1): requirement(r(1), activities=[("VA-01", None)], satisfies=["NEED-0001"]),
        # passed against another wording
        r(2): requirement(r(2), activities=[("VA-02", None)]),
        # a failed linked activity and a manual "Failed"
        r(3): requirement(r(3), activities=[("VA-03", None), ("VA-03M", "Failed")]),
        # a manual status that only counts as started (case matters)
        r(4): requirement(r(4), activities=[("VA-04", "passed")]),
        # linked, never run
        r(5): requirement(r(5), activities=[("VA-05", None)]),
        # no activities
        r(6): requirement(r(6)),
        # no success criteria, but a reason to be suspect
        r(7): requirement(r(7), criteria=False, activities=[("VA-07", None)]),
        # re-verified by unchanged tests, not reviewed
        r(8): requirement(r(8), activities=[("VA-08", None)]),
        # the same, reviewed
        r(9): requirement(r(9), activities=[("VA-09", None)]),
        # its parent changed since it was verified
        r(10): with_parent(requirement(r(10), activities=[("VA-10", None)]), r(1)),
        r(11): requirement(r(11), activities=[("VA-11", "Passed")]),
        r(12): requirement(r(12), activities=[("VA-12", "Waived")]),
        # a blank status is no status
        r(13): requirement(r(13), activities=[("VA-13", "  ")]),
    }
    files = {f"requirements/{rid}.toml": text for rid, text in files.items()}
    files.update({
        "needs/NEED-0001.toml": need("NEED-0001", ["STK-0001"]),
        "needs/NEED-0002.toml": need("NEED-0002"),
        "needs/NEED-0003.toml": need("NEED-0003", ["STK-0001"]),
        "stakeholders/STK-0001.toml": 'id = "STK-0001"\nname = "Operator"\n',
    })
    root = authoring_repo(tmp_path, "requirements", "needs", "stakeholders", files=files)
    (root / "tests").mkdir()
    (root / "tests" / "checks.cc").write_text(LINKED_SOURCE)
    return root


def stored_hashes(vell, root):
    """Every requirement's content hash, as `vell rehash` writes it into the file."""
    assert vell("rehash", "--all", cwd=root).returncode == 0
    hashes = {}
    for path in (root / ".vell" / "requirements").iterdir():
        for line in path.read_text().splitlines():
            if line.startswith("content_hash = "):
                hashes[path.stem] = line.split('"')[1]
    return hashes


def evidence_file(activities, reviews=()):
    text = "schema_version = 1\n"
    for aid, rid, digest, outcome, extra in activities:
        text += (f'\n[[activity]]\nid = "{aid}"\nrequirement = "{rid}"\n'
                 f'requirement_hash = "{digest}"\noutcome = "{outcome}"\ntests = []\n{extra}')
    for rid, digest in reviews:
        text += f'\n[[review]]\nrequirement = "{rid}"\nrequirement_hash = "{digest}"\ndate = "2026-01-02"\n'
    return text


@pytest.fixture
def staged(vell, status_repo):
    h = stored_hashes(vell, status_repo)
    stale = "v1:" + "0" * 64
    (status_repo / ".vell" / "evidence.toml").write_text(evidence_file(
        [("VA-01", "REQ-SYS-0001", h["REQ-SYS-0001"], "passed", ""),
         ("VA-02", "REQ-SYS-0002", stale, "passed", ""),
         # a failure counts whatever wording it was recorded against
         ("VA-03", "REQ-SYS-0003", stale, "failed", ""),
         ("VA-07", "REQ-SYS-0007", stale, "passed", ""),
         ("VA-08", "REQ-SYS-0008", h["REQ-SYS-0008"], "passed", "unchanged_tests = true\n"),
         ("VA-09", "REQ-SYS-0009", h["REQ-SYS-0009"], "passed", "unchanged_tests = true\n"),
         ("VA-10", "REQ-SYS-0010", h["REQ-SYS-0010"], "passed",
          f'upstream = {{ "REQ-SYS-0001" = "{stale}" }}\n')],
        reviews=[("REQ-SYS-0009", h["REQ-SYS-0009"])]))
    return status_repo


def test_coverage_gives_every_status_and_reason(vell, staged):
    done = vell("coverage", cwd=staged, env=plain_env())
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == (
        "\n  Needs  Satisfied 1  ·  Unsatisfied 2  (3 total)\n"
        "\n  Unsatisfied needs — (none)  (no requirement satisfies this need)\n"
        "     ·  NEED-0002  Need NEED-0002\n"
        "\n  Unsatisfied needs — STK-0001  (no requirement satisfies this need)\n"
        "     ·  NEED-0003  Need NEED-0003\n"
        "  Reqs   Verified 4  ·  Suspect 4  ·  Failed 1  ·  In Progress 1  ·  Planned 2  ·  Gap 1"
        "  (13 total)\n"
        "\n  Failed  (a verification activity failed)\n"
        "     ·  REQ-SYS-0003  (VA-03 failed, VA-03M failed)\n"
        "\n  Suspect  (evidence no longer settles it; each line says why)\n"
        "     ·  REQ-SYS-0002  (VA-02 suspect)\n"
        "     ·  REQ-SYS-0007  (VA-07 suspect)\n"
        "     ·  REQ-SYS-0008  (VA-08 passed again with unchanged tests; update them, or"
        " `vell review REQ-SYS-0008`)\n"
        "     ·  REQ-SYS-0010  (REQ-SYS-0001 changed; check it still fits, then"
        " `vell review REQ-SYS-0010`)\n"
        "\n  Gap  (no activities or success criteria defined)\n"
        "     ·  REQ-SYS-0006\n"
        "\n  Planned  (activities defined, none executed)\n"
        "     ·  REQ-SYS-0005\n"
        "     ·  REQ-SYS-0013\n"
        "\n  In Progress  (partially executed, not all terminal)\n"
        "     ·  REQ-SYS-0004\n"
        "\n")


def test_coverage_json_states_reasons_and_strict_exit(vell, staged):
    done = vell("--json", "coverage", "--strict", "--allow", "planned", "--allow", "in-progress",
                cwd=staged)
    assert (done.returncode, done.stderr) == (1, "")
    report = json.loads(done.stdout)
    assert report["summary"] == {"verified": 4, "suspect": 4, "failed": 1, "in_progress": 1,
                                 "planned": 2, "gap": 1}
    rows = {row["id"]: row for row in report["requirements"]}
    assert [row["id"] for row in report["requirements"]] == sorted(rows)
    assert rows["REQ-SYS-0003"] == {
        "id": "REQ-SYS-0003", "status": "failed",
        "activities": [["VA-03", {"state": "failed"}],
                       ["VA-03M", {"state": "manual", "status": "Failed"}]],
        "activity_states": [{"id": "VA-03", "state": "failed"},
                            {"id": "VA-03M", "state": "manual", "status": "Failed"}]}
    cases = [  # id, status, activity states, suspect reasons (None: the key is left out)
        ("REQ-SYS-0001", "verified", [{"state": "passed"}], None),
        ("REQ-SYS-0002", "suspect", [{"state": "suspect"}],
         [{"reason": "requirement_changed", "activities": ["VA-02"]}]),
        ("REQ-SYS-0004", "in_progress", [{"state": "manual", "status": "passed"}], None),
        ("REQ-SYS-0005", "planned", [{"state": "not_run"}], None),
        ("REQ-SYS-0006", "gap", [], None),
        ("REQ-SYS-0007", "suspect", [{"state": "suspect"}],
         [{"reason": "requirement_changed", "activities": ["VA-07"]}]),
        ("REQ-SYS-0008", "suspect", [{"state": "suspect"}],
         [{"reason": "tests_unchanged", "activities": ["VA-08"]}]),
        ("REQ-SYS-0009", "verified", [{"state": "passed"}], None),
        ("REQ-SYS-0010", "suspect", [{"state": "passed"}],
         [{"reason": "upstream_changed", "items": ["REQ-SYS-0001"]}]),
        ("REQ-SYS-0011", "verified", [{"state": "manual", "status": "Passed"}], None),
        ("REQ-SYS-0012", "verified", [{"state": "manual", "status": "Waived"}], None),
        ("REQ-SYS-0013", "planned", [{"state": "manual", "status": None}], None),
    ]
    for rid, status, states, reasons in cases:
        row = rows[rid]
        assert row["status"] == status, rid
        assert [state for _, state in row["activities"]] == states, rid
        assert [{k: v for k, v in s.items() if k != "id"} for s in row["activity_states"]] == states
        assert row.get("suspect_reasons") == reasons, rid
        assert ("suspect_reasons" in row) == (reasons is not None), rid
    assert report["needs"] == [
        {"id": "NEED-0001", "satisfied_by": ["REQ-SYS-0001"]},
        {"id": "NEED-0002", "satisfied_by": []},
        {"id": "NEED-0003", "satisfied_by": []}]
    assert report["unsatisfied_needs"] == 2
    # --short changes nothing in JSON, and without --strict nothing fails.
    plain = vell("--json", "coverage", "--short", cwd=staged)
    assert (plain.returncode, json.loads(plain.stdout)) == (0, report)


def test_coverage_strict_allow_and_unsatisfied_needs(vell, tmp_path):
    def repo(name, files):
        root = tmp_path / name
        root.mkdir()
        return authoring_repo(root, "requirements", "needs", files=files)

    planned = requirement("REQ-SYS-0001", activities=[("VA-1", None)])
    started = requirement("REQ-SYS-0002", activities=[("VA-2", "Running")])
    verified = requirement("REQ-SYS-0003", activities=[("VA-3", "Passed")])
    both = repo("both", {"requirements/REQ-SYS-0001.toml": planned,
                         "requirements/REQ-SYS-0002.toml": started})
    unmet = repo("unmet", {"requirements/REQ-SYS-0003.toml": verified,
                           "needs/NEED-0001.toml": need("NEED-0001")})
    empty = repo("empty", {})
    cases = [  # repository, arguments, exit code
        (both, ["--strict"], 1),
        (both, ["--strict", "--allow", "planned"], 1),
        (both, ["--strict", "--allow", "in-progress"], 1),
        (both, ["--strict", "--allow", "planned", "--allow", "in-progress"], 0),
        (both, [], 0),
        (both, ["--allow", "planned"], 2),
        (both, ["--strict", "--allow", "gap"], 2),
        (unmet, ["--strict"], 1),
        (unmet, [], 0),
        (empty, ["--strict"], 0),
    ]
    for root, args, code in cases:
        for json_flag in ([], ["--json"]):
            done = vell(*json_flag, "coverage", *args, cwd=root)
            assert done.returncode == code, (root.name, args, json_flag, done.stderr)
    assert vell("coverage", cwd=empty, env=plain_env()).stdout == (
        "\n  Verified 0  ·  Suspect 0  ·  Failed 0  ·  In Progress 0  ·  Planned 0  ·  Gap 0"
        "  (0 total)\n\n")
    assert json.loads(vell("--json", "coverage", cwd=empty).stdout) == {
        "summary": {}, "requirements": [], "needs": [], "unsatisfied_needs": 0}


def req(rid, title=None, statement="It shall work.", activities=(), trace=None, comment=""):
    """A requirement file with success criteria; `trace` maps list names to ids."""
    text = comment + requirement(rid, statement=statement, activities=[(a, None) for a in activities])
    if title:
        text = text.replace(f'title = "Title of {rid}"', f'title = "{title}"')
    if trace:
        text += "\n[trace]\n" + "".join(
            f"{field} = [{', '.join(chr(34) + i + chr(34) for i in ids)}]\n"
            for field, ids in trace.items())
    return text


def git_env(tmp_path):
    env = plain_env()
    env.update(HOME=str(tmp_path / "home"), GIT_CONFIG_NOSYSTEM="1",
               GIT_AUTHOR_NAME="T", GIT_AUTHOR_EMAIL="t@example.com",
               GIT_COMMITTER_NAME="T", GIT_COMMITTER_EMAIL="t@example.com",
               GIT_AUTHOR_DATE="2026-01-01T00:00:00Z", GIT_COMMITTER_DATE="2026-01-01T00:00:00Z")
    return env


def git(root, env, *args):
    subprocess.run(["git", *args], cwd=root, env=env, check=True, capture_output=True)


def write(root, rel, text):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


A, B, C, D, E, F, G = (f"REQ-SYS-000{n}" for n in range(1, 8))


@pytest.fixture
def history(tmp_path):
    """A baseline `v1` over a trace chain A <- B <- C, a need satisfied by D and linked tests;
    a branch of the same name points at a later commit that retitled G and touched A's test."""
    env = git_env(tmp_path)
    root = git_work_tree(tmp_path, "work")
    authoring_repo(root, "requirements", "needs", files={
        f"requirements/{A}.toml": req(A, activities=["VA-01"]),
        f"requirements/{B}.toml": req(B, trace={"parents": [A]}),
        f"requirements/{C}.toml": req(C, trace={"depends_on": [B]}),
        f"requirements/{D}.toml": req(D, activities=["VA-04"], trace={"satisfies": ["NEED-0001"]}),
        f"requirements/{E}.toml": req(E, activities=["VA-05", "VA-06"]),
        f"requirements/{G}.toml": req(G),
        "needs/NEED-0001.toml": need("NEED-0001"),
    })
    write(root, "tests/a_test.cc", "// vell: verifies VA-01\nTEST(A, One) {}\n")
    write(root, "tests/b_test.cc", "// vell: verifies VA-05\nTEST(B, Five) {}\n"
                                   "// vell: verifies VA-05\nTEST(B, FiveAgain) {}\n"
                                   "// vell: verifies VA-06\nTEST(B, Six) {}\n")
    write(root, "tests/d_test.cc", "// vell: verifies VA-04\nTEST(D, Four) {}\n")
    # Stored hashes from the start, so that storing them later changes only what was edited.
    assert vell_rehash(root, env) == 0
    git(root, env, "add", "-A")
    git(root, env, "commit", "-qm", "base")
    git(root, env, "tag", "-a", "vell/v1", "-m", "baseline v1")
    write(root, f".vell/requirements/{G}.toml", req(G, title="Retitled"))
    assert vell_rehash(root, env) == 0
    write(root, "tests/a_test.cc", (root / "tests/a_test.cc").read_text() + "// more\n")
    git(root, env, "add", "-A")
    git(root, env, "commit", "-qm", "later")
    git(root, env, "branch", "v1")
    return root, env


def vell_rehash(root, env):
    return subprocess.run([os.environ["VELL_BIN"], "rehash", "--all"], cwd=root, env=env,
                          capture_output=True).returncode


def impact_json(vell, root, env, base="v1"):
    done = vell("--json", "impact", base, cwd=root, env=env)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    return json.loads(done.stdout)


def test_impact_against_a_baseline_walks_downstream_and_lists_reverify(vell, history):
    root, env = history
    # The baseline name means the tagged commit, not the branch that shares its name.
    a_test_changed = {"reason": "test_changed", "path": "tests/a_test.cc"}
    assert impact_json(vell, root, env) == {
        "base": "v1", "requirements": [{"id": G, "change": "cosmetic"}], "needs": [],
        "downstream": [], "reverify": [
            {"activity": "VA-01", "requirement": A, "reasons": [a_test_changed],
             "tests": ["tests/a_test.cc:1 One"], "done": False}]}
    assert impact_json(vell, root, env, "refs/heads/v1") == {
        "base": "refs/heads/v1", "requirements": [], "needs": [], "downstream": [], "reverify": []}
    assert vell("impact", "refs/heads/v1", cwd=root, env=env).stdout == (
        "  ✓ No requirement changes since refs/heads/v1\n")

    # A statement edit is semantic; B and C both depend on A through it.
    write(root, f".vell/requirements/{A}.toml", req(A, statement="It shall work well.",
                                                   activities=["VA-01"]))
    first = impact_json(vell, root, env)
    assert first["requirements"] == [{"id": A, "change": "semantic"}, {"id": G, "change": "cosmetic"}]
    assert first["downstream"] == [{"id": B, "via": [A]}, {"id": C, "via": [A]}]

    # A title edit is cosmetic: B is walked through but not listed. A comment is nothing.
    write(root, f".vell/requirements/{B}.toml", req(B, title="Renamed", trace={"parents": [A]}))
    write(root, f".vell/requirements/{E}.toml",
          req(E, activities=["VA-05", "VA-06"], comment="# reviewed\n"))
    write(root, f".vell/requirements/{F}.toml", req(F, activities=["VA-07"],
                                                   trace={"parents": [A]}))
    write(root, ".vell/needs/NEED-0001.toml",
          need("NEED-0001").replace("Users need NEED-0001.", "Users need more."))
    write(root, "tests/b_test.cc", "// touched\n" + (root / "tests/b_test.cc").read_text())
    assert vell_rehash(root, env) == 0
    hashes = {p.stem: p.read_text().split('content_hash = "')[1].split('"')[0]
              for p in (root / ".vell/requirements").iterdir()}
    write(root, ".vell/evidence.toml", evidence_file([
        # current wording, but other tests than the recorded ones
        ("VA-01", A, hashes[A], "passed", 'tests_hash = "v1:stale"\n'),
        ("VA-05", E, hashes[E], "passed", "unchanged_tests = true\n"),
        # no tests hash: agreement on requirement, outcome and hash is enough
        ("VA-06", E, hashes[E], "passed", ""),
    ]))
    git(root, env, "add", "-A")
    git(root, env, "commit", "-qm", "changes")

    result = impact_json(vell, root, env)
    assert result["requirements"] == [{"id": A, "change": "semantic"},
                                      {"id": B, "change": "cosmetic"},
                                      {"id": F, "change": "added"},
                                      {"id": G, "change": "cosmetic"}]
    assert result["needs"] == [{"id": "NEED-0001", "change": "semantic"}]
    assert result["downstream"] == [{"id": C, "via": [A]}, {"id": D, "via": ["NEED-0001"]}]
    changed_tests = {"reason": "test_changed", "path": "tests/b_test.cc"}
    assert result["reverify"] == [
        {"activity": "VA-01", "requirement": A,
         "reasons": [{"reason": "requirement_changed"}, a_test_changed],
         "tests": ["tests/a_test.cc:1 One"], "done": False},
        {"activity": "VA-05", "requirement": E, "reasons": [changed_tests],
         "tests": ["tests/b_test.cc:2 Five", "tests/b_test.cc:4 FiveAgain"], "done": False},
        {"activity": "VA-06", "requirement": E, "reasons": [changed_tests],
         "tests": ["tests/b_test.cc:6 Six"], "done": True},
        {"activity": "VA-07", "requirement": F, "reasons": [{"reason": "requirement_changed"}],
         "tests": [], "done": False},
    ]

    text = vell("impact", "v1", cwd=root, env=env)
    assert (text.returncode, text.stderr) == (0, "")
    assert text.stdout == (
        "\n  Impact  since v1\n"
        "\n  Requirements\n"
        f"     ·  ~ {A}  semantic\n"
        f"     ·  ~ {B}  cosmetic\n"
        f"     ·  + {F}  added\n"
        f"     ·  ~ {G}  cosmetic\n"
        "\n  Needs\n"
        "     ·  ~ NEED-0001  semantic\n"
        "\n  Downstream  (depend on a changed item; review them)\n"
        f"     ·  {C}  via {A}\n"
        f"     ·  {D}  via NEED-0001\n"
        "\n  Re-verify  (run these tests, then `vell verify`)\n"
        f"     ·  VA-01  {A}  requirement changed; test changed: tests/a_test.cc\n"
        "         tests/a_test.cc:1 One\n"
        f"     ·  VA-05  {E}  test changed: tests/b_test.cc\n"
        "         tests/b_test.cc:2 Five\n"
        "         tests/b_test.cc:4 FiveAgain\n"
        f"     ·  VA-07  {F}  requirement changed\n"
        "\n  Already re-verified  (evidence covers the change)\n"
        f"     ·  VA-06  {E}\n"
        "\n")
    # Against the branch of the same name, G is unchanged and A's test is as it was.
    branch = impact_json(vell, root, env, "refs/heads/v1")
    assert branch["requirements"] == [{"id": A, "change": "semantic"},
                                      {"id": B, "change": "cosmetic"},
                                      {"id": F, "change": "added"}]
    assert branch["reverify"][0]["reasons"] == [{"reason": "requirement_changed"}]


def test_impact_in_a_project_below_the_work_tree_top(vell, tmp_path):
    env = git_env(tmp_path)
    top = git_work_tree(tmp_path, "top")
    project = top / "project"
    project.mkdir()
    authoring_repo(project, "requirements", files={
        f"requirements/{A}.toml": req(A, activities=["VA-01"])})
    write(project, "tests/a_test.cc", "// vell: verifies VA-01\nTEST(A, One) {}\n")
    write(top, "tests/a_test.cc", "outside the project\n")
    git(top, env, "add", "-A")
    git(top, env, "commit", "-qm", "base")
    # A file outside the project, at the path a linked test has inside it, is no test of it.
    write(top, "tests/a_test.cc", "outside, changed\n")
    outside = vell("impact", "HEAD", cwd=project, env=env)
    assert outside.stdout == "  ✓ No requirement changes since HEAD\n"
    write(project, "tests/a_test.cc", "// touched\n// vell: verifies VA-01\nTEST(A, One) {}\n")

    done = vell("impact", "HEAD", cwd=project, env=env)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == (
        "\n  Impact  since HEAD\n"
        "\n  Re-verify  (run these tests, then `vell verify`)\n"
        f"     ·  VA-01  {A}  test changed: tests/a_test.cc\n"
        "         tests/a_test.cc:2 One\n"
        "\n")
    from_top = vell("--repo-root", "project", "--json", "impact", "HEAD", cwd=top, env=env)
    assert json.loads(from_top.stdout)["reverify"][0]["reasons"] == [
        {"reason": "test_changed", "path": "tests/a_test.cc"}]


def test_impact_refuses_bases_it_cannot_resolve(vell, history):
    root, env = history
    for base in ("--output=x", "-p", "no-such-revision", "v1..HEAD"):
        failed = vell("impact", "--", base, cwd=root, env=env)
        assert (failed.returncode, failed.stdout) == (3, ""), base
        assert failed.stderr != ""
    assert not (root / "x").exists()


@pytest.fixture
def context_repo(tmp_path):
    one = req(A, title="Subject", activities=["VA-1", "VA-2", "VA-3"], trace={
        "parents": [B, "REQ-SYS-0009"], "related": [A], "depends_on": [C, "REQ-SYS-0099"],
        "satisfies": ["NEED-0001", "NEED-0001", "NEED-0404"]})
    one = one.replace('statement = "It shall work."',
                      'statement = "  It shall work.  "\nrationale = "Because."')
    one = one.replace('id = "VA-3"\nname = "Run"\n', 'id = "VA-3"\nname = "Run"\nstatus = "Running"\n')
    root = authoring_repo(tmp_path, "requirements", "needs", "stakeholders", files={
        f"requirements/{A}.toml": one,
        f"requirements/{B}.toml": req(B, title="Parent"),
        f"requirements/{C}.toml": req(C, title="Refiner", trace={"refines": [A]}),
        f"requirements/{D}.toml": req(D, title="Child", trace={"parents": [A, A]}),
        "needs/NEED-0001.toml": need("NEED-0001", ["STK-0001", "STK-0404", "STK-0001"]),
        "stakeholders/STK-0001.toml": 'id = "STK-0001"\nname = "Operator"\nrole = "Runs it"\n',
        "stakeholders/STK-0002.toml": 'id = "STK-0002"\nname = "Auditor"\n',
    })
    write(root, "tests/a_test.cc", "// vell: verifies VA-1\nTEST(A, One) {}\n\n"
                                   "// vell: verifies VA-1\n")
    # Recorded while the activity belonged to another requirement.
    write(root, ".vell/evidence.toml", evidence_file([("VA-1", D, "v1:old", "passed", "")]))
    return root


def test_context_briefings_of_each_kind(vell, context_repo):
    def briefing(item):
        done = vell("context", item, cwd=context_repo, env=plain_env())
        assert (done.returncode, done.stderr) == (0, ""), item
        return done.stdout

    assert briefing(A) == (
        f"\n  {A}  Subject  .vell/requirements/{A}.toml\n"
        "  SYS · Functional · Draft · Medium\n"
        "\n  Statement  It shall work.\n"
        "\n  Rationale  Because.\n"
        "\n  Ancestors\n"
        f"     ·  {B}  Parent\n"
        "     ·  REQ-SYS-0009  \n"
        "\n  Children\n"
        f"     ·  {D}  Child\n"
        "\n  Links\n"
        f"     ·  depends_on → {C}  Refiner\n"
        "     ·  depends_on → REQ-SYS-0099  \n"
        f"     ·  related → {A}  Subject\n"
        f"     ·  related ← {A}  Subject\n"
        f"     ·  refines ← {C}  Refiner\n"
        "\n  Satisfies\n"
        "     ·  NEED-0001  Need NEED-0001\n"
        "     ·  NEED-0001  Need NEED-0001\n"
        "     ·  NEED-0404  \n"
        "\n  Verification  Suspect\n"
        "     ·  VA-1  SUSPECT (requirement changed since tests passed)"
        "  ← tests/a_test.cc:1 One, tests/a_test.cc:4 ?\n"
        "     ·  VA-2  planned (manual)\n"
        "     ·  VA-3  Running (manual)\n"
        "\n  Suspect because\n"
        "     ·  changed since its tests passed: VA-1\n"
        "\n  Findings\n"
        "     ·  VL015  unknown parents reference `REQ-SYS-0009`\n"
        "     ·  VL016  unknown depends_on reference `REQ-SYS-0099`\n"
        "     ·  VL022  satisfies references unknown need `NEED-0404`\n"
        f"     ·  VL017  traceability cycle: {A} ↔ {C}\n"
        "\n")
    assert briefing("NEED-0001") == (
        "\n  NEED-0001  Need NEED-0001  .vell/needs/NEED-0001.toml\n"
        "\n  Statement  Users need NEED-0001.\n"
        "\n  Stakeholders\n"
        "     ·  STK-0001  Operator\n"
        "     ·  STK-0001  Operator\n"
        "\n  Satisfied by\n"
        f"     ·  {A}  Subject\n"
        "\n  Findings\n"
        "     ·  VL023  need references unknown stakeholder `STK-0404`\n"
        "\n")
    assert briefing("STK-0001") == (
        "\n  STK-0001  Operator  .vell/stakeholders/STK-0001.toml\n"
        "\n  Role       Runs it\n"
        "\n  Needs\n"
        "     ·  NEED-0001  Need NEED-0001\n"
        "\n")
    assert briefing("STK-0002") == "\n  STK-0002  Auditor  .vell/stakeholders/STK-0002.toml\n\n"


def test_context_json_of_each_kind(vell, context_repo):
    def record(item):
        done = vell("--json", "context", item, cwd=context_repo)
        assert (done.returncode, done.stderr) == (0, ""), item
        return json.loads(done.stdout)

    one = record(A)
    assert list(one) == ["kind", "path", "requirement", "ancestors", "children", "links",
                         "needs", "verification", "tests", "evidence", "diagnostics"]
    assert (one["kind"], one["path"], one["requirement"]["id"]) == (
        "requirement", f".vell/requirements/{A}.toml", A)
    assert one["ancestors"] == [{"id": B, "title": "Parent", "statement": "It shall work."},
                                {"id": "REQ-SYS-0009", "title": "", "statement": None}]
    assert one["children"] == [{"id": D, "title": "Child", "statement": "It shall work."}]
    link = lambda field, direction, other, title: {  # noqa: E731
        "field": field, "direction": direction, "id": other, "title": title}
    assert one["links"] == [link("depends_on", "outgoing", C, "Refiner"),
                            link("depends_on", "outgoing", "REQ-SYS-0099", None),
                            link("related", "outgoing", A, "Subject"),
                            link("related", "incoming", A, "Subject"),
                            link("refines", "incoming", C, "Refiner")]
    assert one["needs"][2] == {"id": "NEED-0404", "title": "", "statement": None}
    assert one["verification"]["status"] == "suspect"
    assert one["verification"]["suspect_reasons"] == [
        {"reason": "requirement_changed", "activities": ["VA-1"]}]
    assert [(t["line"], t["test_name"]) for t in one["tests"]] == [(1, "One"), (4, None)]
    # Evidence is found by activity, whichever requirement it was recorded for.
    assert one["evidence"] == [{"id": "VA-1", "requirement": D, "requirement_hash": "v1:old",
                                "outcome": "passed", "tests": [], "commit": None}]
    assert [d["code"] for d in one["diagnostics"]] == ["VL015", "VL016", "VL022", "VL017"]
    assert {d["subject"]["id"] for d in one["diagnostics"]} == {A}
    dotted = json.loads(vell("--repo-root", ".", "--json", "context", A, cwd=context_repo).stdout)
    assert {d["location"]["path"] for d in dotted["diagnostics"]} == {f".vell/requirements/{A}.toml"}

    child = record(D)
    assert (child["ancestors"], child["links"], child["verification"]["status"],
            child["tests"], child["evidence"]) == (
        [{"id": A, "title": "Subject", "statement": "  It shall work.  "},
         {"id": B, "title": "Parent", "statement": "It shall work."},
         {"id": "REQ-SYS-0009", "title": "", "statement": None}], [], "gap", [], [])

    need_record = record("NEED-0001")
    assert list(need_record) == ["kind", "path", "need", "stakeholders", "satisfied_by",
                                 "diagnostics"]
    assert [s["id"] for s in need_record["stakeholders"]] == ["STK-0001", "STK-0001"]
    assert [s["id"] for s in need_record["satisfied_by"]] == [A]
    assert [d["code"] for d in need_record["diagnostics"]] == ["VL023"]

    assert record("STK-0002") == {
        "kind": "stakeholder", "path": ".vell/stakeholders/STK-0002.toml",
        "stakeholder": {"id": "STK-0002", "name": "Auditor", "role": None, "organization": None},
        "needs": [], "diagnostics": []}

    for item in (" " + A, A.lower(), "STK-0404"):
        for json_flag in ([], ["--json"]):
            missing = vell(*json_flag, "context", item, cwd=context_repo)
            assert (missing.returncode, missing.stdout) == (2, ""), item
            assert f"no requirement, need or stakeholder with ID `{item}`" in missing.stderr


def test_context_findings_are_the_lint_findings_about_the_item(vell, context_repo):
    """context runs the whole set's checks but places only the item's findings: each item's
    findings, at their lines, are the ones lint shows about it, in lint's order."""
    config = context_repo / ".vell" / "config.toml"
    config.write_text(config.read_text().replace("forbid_orphans = false", "forbid_orphans = true"))
    write(context_repo, ".vell/requirements/REQ-SYS-0005.toml", req("REQ-SYS-0005", title="Ünïcode")
          .replace('state = "Draft"', 'state = "Bogus"\n# a comment moving the lines\n'))
    write(context_repo, ".vell/requirements/REQ-SYS-0006.toml", 'id = "REQ-SYS-0006"\ntitle = [\n')
    # A link to an activity with a hand-written status, and one to no activity at all.
    write(context_repo, "tests/b_test.cc", "// vell: verifies VA-3\nTEST(B, Three) {}\n"
                                           "// vell: verifies VA-404\nTEST(B, None) {}\n")
    lint = json.loads(vell("--json", "lint", cwd=context_repo).stdout)["diagnostics"]
    items = [A, B, C, D, "REQ-SYS-0005", "NEED-0001", "STK-0001", "STK-0002"]
    assert {d["subject"]["id"] for d in lint if d.get("subject")} >= {A, C, "REQ-SYS-0005"}
    for item in items:
        done = vell("--json", "context", item, cwd=context_repo)
        assert done.returncode == 0, (item, done.stderr)
        about = [d for d in lint if (d.get("subject") or {}).get("id") == item]
        assert json.loads(done.stdout)["diagnostics"] == about, item
