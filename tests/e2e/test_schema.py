"""`vell schema`: the listing, the printed documents, and what the documents accept.

The documents are checked with a real draft 2020-12 validator against the files vell itself
writes and against the cases in tests/golden/schema/files/<kind>/, named by what the reader
and the document make of them (see the unit test that checks the readers' side)."""

import datetime
import json
import os
import pathlib
import subprocess
import tomllib

import pytest
from jsonschema import Draft202012Validator

from support import authoring_repo, commit_all, git_work_tree, plain_env

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden"
FILES = GOLDEN / "schema" / "files"
KINDS = ["config", "requirement", "need", "stakeholder", "evidence"]
ITEM_KINDS = KINDS[:4]
LISTING = (
    "  config       .vell/config.toml\n"
    "  requirement  .vell/requirements/**/<ID>.toml\n"
    "  need         .vell/needs/<ID>.toml\n"
    "  stakeholder  .vell/stakeholders/<ID>.toml\n"
    "  evidence     .vell/evidence.toml\n"
)
EXPECTED_KINDS = "config, requirement, need, stakeholder, evidence"


def as_json(value):
    """A TOML value in the JSON shape the documents describe: dates and times as their text."""
    if isinstance(value, dict):
        return {k: as_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_json(v) for v in value]
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    return value


def read_toml(path):
    return as_json(tomllib.loads(pathlib.Path(path).read_text(encoding="utf-8")))


@pytest.fixture(scope="module")
def validators():
    found = {}
    for kind in KINDS:
        result = subprocess.run([os.environ["VELL_BIN"], "schema", kind], capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        document = json.loads(result.stdout)
        Draft202012Validator.check_schema(document)
        found[kind] = Draft202012Validator(document)
    return found


def errors(validator, instance):
    return [e.message for e in validator.iter_errors(instance)]


def test_listing_is_five_plain_lines(vell, tmp_path):
    result = vell("schema", cwd=tmp_path, env=plain_env())
    assert (result.returncode, result.stdout, result.stderr) == (0, LISTING, "")


def test_listing_pads_inside_the_bold_kind(vell, vell_env, tmp_path):
    env = dict(vell_env, CLICOLOR_FORCE="1")
    result = vell("schema", cwd=tmp_path, env=env)
    assert result.returncode == 0
    first = result.stdout.splitlines()[0]
    assert first.startswith("  \x1b[1mconfig      \x1b[0m ")
    assert "\x1b[2m.vell/config.toml\x1b[0m" in first


def test_json_listing(vell, tmp_path):
    result = vell("--json", "schema", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith('[\n  {\n    "file": ".vell/config.toml",\n    "kind": "config"\n  },')
    assert json.loads(result.stdout) == [
        {"file": line.split()[1], "kind": line.split()[0]} for line in LISTING.splitlines()
    ]


@pytest.mark.parametrize("kind", KINDS)
def test_document_prints_the_same_with_and_without_json(vell, tmp_path, kind):
    text = vell("schema", kind, cwd=tmp_path)
    as_json_mode = vell("--json", "schema", kind, cwd=tmp_path)
    assert text.returncode == as_json_mode.returncode == 0
    assert text.stdout == as_json_mode.stdout
    assert text.stdout == (GOLDEN / "schema" / f"{kind}.json").read_text(encoding="utf-8")


@pytest.mark.parametrize("kind", ["Config", "REQUIREMENT", " need", "", "evidences"])
def test_unknown_kind_is_a_usage_error(vell, tmp_path, kind):
    message = f"unknown schema kind `{kind}`; expected one of: {EXPECTED_KINDS}"
    text = vell("schema", kind, cwd=tmp_path, env=plain_env())
    assert (text.returncode, text.stdout) == (2, "")
    assert message in text.stderr
    in_json = vell("--json", "schema", kind, cwd=tmp_path)
    assert (in_json.returncode, in_json.stdout) == (2, "")
    assert json.loads(in_json.stderr) == {"error": {"kind": "usage", "message": message}}


def test_works_without_a_repository(vell, tmp_path):
    missing = str(tmp_path / "does" / "not" / "exist")
    assert vell("--repo-root", missing, "schema", cwd=tmp_path, env=plain_env()).stdout == LISTING
    result = vell("--repo-root", missing, "schema", "need", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["title"] == "Need"


def fixture_cases():
    for kind in KINDS:
        for path in sorted((FILES / kind).glob("*.toml")):
            yield pytest.param(kind, path, id=f"{kind}/{path.stem}")


@pytest.mark.parametrize("kind,path", fixture_cases())
def test_documents_judge_the_fixture_files(validators, kind, path):
    found = errors(validators[kind], read_toml(path))
    if path.stem.startswith(("valid_", "reader_rejects_")):
        assert found == []
    else:
        assert found != []


def kind_of(relative):
    parts = pathlib.PurePath(relative).parts
    if parts == (".vell", "config.toml"):
        return "config"
    return {"requirements": "requirement", "needs": "need", "stakeholders": "stakeholder"}[parts[1]]


def test_files_vell_writes_are_valid(vell, validators, tmp_path):
    for name, extra in [("plain", []), ("example", ["--example"])]:
        base = tmp_path / name
        base.mkdir()
        root = git_work_tree(base, "repo")
        steps = [
            ["init", *extra],
            ["add-stakeholder", "--name", "Operator", "--role", "Runs it"],
            ["add-need", "--title", "Start", "--statement", "Operators need a start.",
             "--stakeholders", "STK-001"],
            ["add", "--category", "SYS", "--type", "Functional", "--title", "Boot",
             "--statement", "The system shall boot.", "--activity", "Cold boot"],
        ]
        for step in steps:
            result = vell("--repo-root", str(root), *step)
            assert result.returncode == 0, (step, result.stderr)
        written = sorted(p for p in (root / ".vell").rglob("*.toml"))
        kinds = {kind_of(p.relative_to(root)) for p in written}
        assert kinds == set(ITEM_KINDS), (name, written)
        for path in written:
            relative = path.relative_to(root)
            assert errors(validators[kind_of(relative)], read_toml(path)) == [], (name, relative)


@pytest.mark.parametrize("kind", ["requirement", "need", "stakeholder"])
def test_model_golden_files_are_valid(validators, kind):
    paths = sorted((GOLDEN / "model" / kind).glob("*.toml"))
    assert paths
    for path in paths:
        assert errors(validators[kind], read_toml(path)) == [], path.name


def test_evidence_file_written_by_verify_is_valid(vell, validators, tmp_path):
    from test_verify_command import calculator_project

    root = calculator_project(git_work_tree(tmp_path, "repo"))
    commit_all(root)
    result = vell("--repo-root", str(root), "verify", "--results", str(root / "results.xml"), env=plain_env())
    assert result.returncode == 0, result.stderr
    evidence = read_toml(root / ".vell" / "evidence.toml")
    assert len(evidence["activity"]) == 2
    assert errors(validators["evidence"], evidence) == []


@pytest.mark.skipif("VELL_GENERATE_REPO" not in os.environ, reason="the benchmarks are not built")
def test_files_the_bench_generator_writes_are_valid(validators, tmp_path):
    result = subprocess.run([os.environ["VELL_GENERATE_REPO"], str(tmp_path), "50"],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    written = sorted((tmp_path / ".vell").rglob("*.toml"))
    by_kind = {}
    for path in written:
        by_kind.setdefault(kind_of(path.relative_to(tmp_path)), []).append(path)
    assert len(by_kind.get("requirement", [])) == 50
    assert set(by_kind) == set(ITEM_KINDS)
    for kind, paths in by_kind.items():
        for path in paths:
            assert errors(validators[kind], read_toml(path)) == [], path.relative_to(tmp_path)
