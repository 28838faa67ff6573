"""`vell trace`: the requirements above and below one requirement, as text or JSON."""

import json

import pytest

from support import authoring_repo, plain_env

REQUIREMENT = """id = "{id}"
title = "{title}"
category = "NOPE"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "It shall be {id}."

[verification]
method = "Test"
level = "System"
phase = "Development"

[trace]
parents = [{parents}]
"""

# id -> parents. Two hierarchies: A under B and C, B under D, C under E; and P, Q under X,
# R under P, S under Q. M has a parent that names no requirement. The category is unknown to
# the configuration, which trace does not check.
LINKS = {
    "A": ["B", "C"], "B": ["D"], "C": ["E"], "D": [], "E": [],
    "P": ["X"], "Q": ["X"], "R": ["P"], "S": ["Q"], "X": [],
    "M": ["GONE-9"], "L": [],
}


@pytest.fixture
def repo(tmp_path):
    files = {
        f"requirements/{rid}.toml": REQUIREMENT.format(
            id=rid, title=f"Title of {rid}", parents=", ".join(f'"{p}"' for p in parents))
        for rid, parents in LINKS.items()
    }
    files["requirements/broken.toml"] = "id = \n"
    files["needs/NEED-1.toml"] = 'id = "NEED-1"\ntitle = "N"\nstate = "Draft"\nstatement = "S"\n'
    return authoring_repo(tmp_path, "requirements", "needs", files=files)


# broken.toml does not load, which every run says once on standard error.
UNLOADED = "1 item file could not be read; `vell lint` shows why"
UNLOADED_TEXT = f"  ! {UNLOADED}\n"
UNLOADED_JSON = {"warning": {"message": UNLOADED}}


@pytest.mark.parametrize("rid, ancestors, descendants", [
    ("A", ["B", "C", "E", "D"], []),
    ("D", [], ["B", "A"]),
    ("X", [], ["P", "Q", "S", "R"]),
    ("R", ["P", "X"], []),
    ("M", ["GONE-9"], []),
    ("L", [], []),
])
def test_json_lists_in_discovery_order(vell, repo, rid, ancestors, descendants):
    done = vell("--json", "trace", rid, cwd=repo)
    assert done.returncode == 0
    assert [json.loads(line) for line in done.stderr.splitlines()] == [UNLOADED_JSON]
    assert json.loads(done.stdout) == {"id": rid, "ancestors": ancestors,
                                       "descendants": descendants}
    assert list(json.loads(done.stdout)) == ["id", "ancestors", "descendants"]


TEXT_CASES = {
    "X": (
        "\n  Traceability  X  Title of X\n"
        "\n  ▲  Parents: none, a top-level requirement\n"
        "\n  ▼  Children (4)\n"
        "     ·  P  Title of P\n"
        "     ·  Q  Title of Q\n"
        "     ·  S  Title of S\n"
        "     ·  R  Title of R\n"
        "\n"
    ),
    "M": (
        "\n  Traceability  M  Title of M\n"
        "\n  ▲  Parents (1)\n"
        "     ·  GONE-9\n"
        "\n  ▼  Children: none, no requirement derives from it\n"
        "\n"
    ),
    "L": (
        "\n  Traceability  L  Title of L\n"
        "\n  ▲  Parents: none, a top-level requirement\n"
        "\n  ▼  Children: none, no requirement derives from it\n"
        "\n"
    ),
}


@pytest.mark.parametrize("rid", sorted(TEXT_CASES))
def test_text_form(vell, repo, rid):
    done = vell("trace", rid, cwd=repo, env=plain_env())
    assert (done.returncode, done.stderr) == (0, UNLOADED_TEXT)
    assert done.stdout == TEXT_CASES[rid]


def test_rows_are_bold_under_a_dim_marker_when_styled(vell, repo, vell_env):
    done = vell("trace", "M", cwd=repo, env={**vell_env, "CLICOLOR_FORCE": "1"})
    assert "     \x1b[2m·\x1b[0m  \x1b[1mGONE-9\x1b[0m\n" in done.stdout
    assert "\n  \x1b[1mTraceability\x1b[0m  \x1b[2mM  Title of M\x1b[0m\n" in done.stdout


# Ids are compared exactly: another case, a need's id or a dangling parent is no requirement.
@pytest.mark.parametrize("rid", ["a", "NEED-1", "GONE-9", "A "])
def test_unknown_identifier_exits_3_with_nothing_on_stdout(vell, repo, rid):
    message = f"requirement `{rid}` not found"
    text = vell("trace", rid, cwd=repo, env=plain_env())
    assert (text.returncode, text.stdout, text.stderr) == (3, "", f"{UNLOADED_TEXT}  ✗ {message}\n")
    as_json = vell("trace", rid, "--json", cwd=repo)
    assert (as_json.returncode, as_json.stdout) == (3, "")
    assert [json.loads(line) for line in as_json.stderr.splitlines()] == [
        UNLOADED_JSON, {"error": {"kind": "error", "message": message}}]


def test_outside_a_repository_exits_3(vell, tmp_path):
    done = vell("trace", "A", cwd=tmp_path, env=plain_env())
    assert (done.returncode, done.stdout) == (3, "")
    assert done.stderr.startswith("  ✗ io error on ")
