"""A date or a time where a table belongs is refused with the reader's invalid-type error at its
file, line and column, in every file vell reads: none becomes a table holding the reader's own
key, which `context --json` and `export` would then show as the user's data."""

import json

import pytest

from support import CONFIG, authoring_repo, numbered_requirement, plain_env, write_files

PRIVATE_KEY = "$__toml_private_datetime"

# Each TOML date and time kind, as written and as the error names it.
DATES = [
    ("2024-01-01", "local date `2024-01-01`"),
    ("1979-05-27T07:32:00Z", "offset date-time `1979-05-27T07:32:00Z`"),
    ("1979-05-27 07:32:00.5", "local date-time `1979-05-27T07:32:00.5`"),
    ("07:32:00", "local time `07:32:00`"),
]


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": numbered_requirement(1)})
    return root


@pytest.mark.parametrize("literal,found", DATES, ids=[found.split(" `")[0] for _, found in DATES])
def test_a_date_as_a_requirements_custom_table_is_a_load_error(vell, repo, literal, found):
    write_files(repo, {".vell/requirements/SYS/REQ-SYS-0002.toml":
                       numbered_requirement(2, f"custom = {literal}\n")})

    linted = vell("--json", "lint", cwd=repo, env=plain_env())
    assert linted.returncode == 1, linted.stdout + linted.stderr
    assert [(d["code"], d["message"], d["location"])
            for d in json.loads(linted.stdout)["diagnostics"]] == [
        ("VL100", f"invalid type: {found}, expected a map",
         {"path": ".vell/requirements/SYS/REQ-SYS-0002.toml", "line": 8, "column": 10})]

    context = vell("--json", "context", "REQ-SYS-0002", cwd=repo, env=plain_env())
    exported = vell("--json", "export", "--format", "json", "--output", "export.json", cwd=repo,
                    env=plain_env())
    assert exported.returncode == 0, exported.stdout + exported.stderr
    export = (repo / "export.json").read_text()
    assert list(json.loads(export)["requirements"]) == ["REQ-SYS-0001"]
    for text in (linted.stdout, context.stdout, context.stderr, exported.stderr, export):
        assert PRIVATE_KEY not in text


EVIDENCE_HEAD = ('schema_version = 1\n\n[[activity]]\nid = "VA-1"\nrequirement = "REQ-SYS-0001"\n'
                 'requirement_hash = "v1:aa"\noutcome = "passed"\ntests = ["t.py::test_a"]\n')
REVIEW_HEAD = ('schema_version = 1\nactivity = []\n\n[[review]]\nrequirement = "REQ-SYS-0001"\n'
               'requirement_hash = "v1:aa"\ndate = "2024-01-02"\n')


@pytest.mark.parametrize("head,line", [(EVIDENCE_HEAD, 9), (REVIEW_HEAD, 8)],
                         ids=["activity", "review"])
def test_a_date_as_an_upstream_table_of_the_evidence_file_is_a_read_error(vell, repo, head, line):
    literal, found = DATES[0]
    write_files(repo, {".vell/evidence.toml": head + f"upstream = {literal}\n"})
    message = (f"failed to parse TOML ./.vell/evidence.toml: TOML parse error at line {line}, "
               f"column 12\n  |\n{line} | upstream = {literal}\n  |            ^^^^^^^^^^\n"
               f"invalid type: {found}, expected a map\n")
    for args in (["coverage"], ["context", "REQ-SYS-0001"]):
        ran = vell("--json", *args, cwd=repo, env=plain_env())
        assert (ran.returncode, ran.stdout) == (3, ""), ran.stdout + ran.stderr
        assert json.loads(ran.stderr) == {"error": {"kind": "error", "message": message}}


def test_a_date_as_the_category_table_is_a_configuration_error(vell, repo):
    start = CONFIG.index("[categories.SYS]")
    end = CONFIG.index("[types]")
    (repo / ".vell" / "config.toml").write_text(
        "categories = 1979-05-27T07:32:00Z\n" + CONFIG[:start] + CONFIG[end:])
    ran = vell("lint", cwd=repo, env=plain_env())
    assert (ran.returncode, ran.stdout) == (3, ""), ran.stdout + ran.stderr
    assert "TOML parse error at line 1, column 14\n" in ran.stderr, ran.stderr
    assert ("invalid type: offset date-time `1979-05-27T07:32:00Z`, expected a map\n"
            in ran.stderr), ran.stderr
    assert PRIVATE_KEY not in ran.stderr
