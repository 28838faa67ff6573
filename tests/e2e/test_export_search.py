"""`export` (CSV, JSON, Markdown) and `search` over a small repository."""

import csv
import io
import json
import os
import resource
import signal
import subprocess

import pytest

from reporting_repo import NEED, STAKEHOLDER, requirement
from support import authoring_repo, plain_env

TRICKY_TITLE = 'Boot, "fast"\nand safe'


@pytest.fixture
def repo(tmp_path):
    tricky = requirement("REQ-SYS-0001", "X", "The system shall boot in café mode.",
                         extra='rationale = "aaaa"\nkeywords = ["brake", "Brake pad"]\n')
    tricky = tricky.replace('title = "X"', 'title = "Boot, \\"fast\\"\\nand safe"')
    return authoring_repo(tmp_path, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": tricky,
        "requirements/SYS/REQ-SYS-0002.toml": requirement("REQ-SYS-0002", "Stop", "The system shall stop (x) a.b *."),
        "needs/NEED-0001.toml": NEED,
        "stakeholders/STK-001.toml": STAKEHOLDER,
    })


def test_csv_export_to_the_default_path(vell, repo):
    result = vell("export", "--format", "csv", cwd=repo, env=plain_env())
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "  ✓ Requirements exported\n"
        '     └─ format              "csv"\n'
        "     └─ output              .vell/requirements/requirements-export.csv\n"
        "     └─ count               2\n")
    text = (repo / ".vell/requirements/requirements-export.csv").read_text()
    assert text == (
        "id,title,category,type,state,priority,verification_method\n"
        '"REQ-SYS-0001","Boot, ""fast""\nand safe","SYS","Functional","Draft","High","Test"\n'
        '"REQ-SYS-0002","Stop","SYS","Functional","Draft","High","Test"\n')
    rows = list(csv.reader(io.StringIO(text, newline="")))
    assert rows[1][:2] == ["REQ-SYS-0001", TRICKY_TITLE]


def test_json_export_has_no_final_line_feed(vell, repo, tmp_path):
    out = tmp_path / "out.json"
    result = vell("--repo-root", str(repo), "--json", "export", "--format", "json", "--output", str(out))
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {"format": "json", "path": "out.json", "requirements": 2}
    text = out.read_text()
    assert text.endswith("}") and not text.endswith("\n")
    document = json.loads(text)
    assert list(document) == ["schema_version", "requirements", "stakeholders", "needs"]
    assert document["schema_version"] == 1
    assert document["requirements"]["REQ-SYS-0001"]["title"] == TRICKY_TITLE
    assert document["needs"]["NEED-0001"]["stakeholders"] == ["STK-001"]


def test_markdown_export(vell, repo):
    result = vell("export", "--format", "markdown", cwd=repo)
    assert result.returncode == 0, result.stderr
    text = (repo / ".vell/requirements/requirements-export.md").read_text()
    assert text == (
        "# Requirements Export\n\n"
        f"## REQ-SYS-0001\n\n- title: {TRICKY_TITLE}\n- category: SYS\n- type: Functional\n"
        "- state: Draft\n- statement: The system shall boot in café mode.\n\n"
        "## REQ-SYS-0002\n\n- title: Stop\n- category: SYS\n- type: Functional\n"
        "- state: Draft\n- statement: The system shall stop (x) a.b *.\n\n"
        "# Stakeholders\n\n## STK-001\n\n- name: Operator\n- role: Runs the system\n\n"
        "# Stakeholder Needs\n\n## NEED-0001\n\n- title: Start quickly\n- state: Draft\n"
        "- statement: Operators need a quick start.\n- stakeholders: STK-001\n\n")


def test_export_to_an_unwritable_path_fails(vell, repo, tmp_path):
    result = vell("export", "--format", "csv", "--output", str(tmp_path / "missing" / "x.csv"), cwd=repo,
                  env=plain_env())
    assert (result.returncode, result.stdout) == (3, "")
    assert "I/O error writing export: " in result.stderr



def test_a_write_failing_part_way_is_the_io_error(repo, tmp_path):
    # A file-size limit makes the write fail part-way. The file is written in place, as the
    # shell writes it, so it holds the part written, and nothing else is left beside it.
    target = tmp_path / "x.csv"
    target.write_text("previous export\n")

    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))

    result = subprocess.run([os.environ["VELL_BIN"], "export", "--format", "csv", "--output", str(target)],
                            cwd=repo, env=plain_env(), capture_output=True, text=True,
                            preexec_fn=limit_file_size)
    assert (result.returncode, result.stdout) == (3, "")
    assert result.stderr == "  ✗ I/O error writing export: File too large (os error 27)\n"
    assert target.read_text() == "id,title,category,type,state,priority,verification_method\n\"REQ-S"
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("x.csv")) == ["x.csv"]

def search(vell, repo, *args):
    return vell("search", *args, cwd=repo, env=plain_env())


def test_search_text_marks_fields_and_counts_them(vell, repo):
    result = search(vell, repo, "brake", "-i")
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "\n.vell/requirements/SYS/REQ-SYS-0001.toml\n"
        "  keywords     brake\n  keywords     Brake pad\n"
        '\n  · 2 matches for "brake"\n')


@pytest.mark.parametrize("pattern,fields,expected", [
    ("a.b", [], {("REQ-SYS-0002", "statement", ((26, 29),))}),
    ("(x)", [], {("REQ-SYS-0002", "statement", ((22, 25),))}),
    ("*", [], {("REQ-SYS-0002", "statement", ((30, 31),))}),
    ("aa", ["--field", "rationale"], {("REQ-SYS-0001", "rationale", ((0, 2), (2, 4)))}),
    ("mode", [], {("REQ-SYS-0001", "statement", ((31, 35),))}),
    ("Operator", ["-f", "Title,name"], {("STK-001", "name", ((0, 8),))}),
    ("Operator", ["-f", "category"], set()),
    ("CAFÉ", ["-i"], {("REQ-SYS-0001", "statement", ((25, 30),))}),
    ("CAFÉ", [], set()),
])
def test_search_is_literal_and_filters_fields(vell, repo, pattern, fields, expected):
    result = vell("--json", "search", pattern, *fields, cwd=repo)
    assert result.returncode == 0, result.stderr
    hits = json.loads(result.stdout)["hits"]
    found = {(h["subject"]["id"], m["field"], tuple(tuple(r) for r in m["ranges"]))
             for h in hits for m in h["matches"]}
    assert found == expected


def test_search_json_keys_sorted_and_empty_pattern(vell, repo):
    result = vell("--json", "search", "", "--field", "id", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith('{\n  "hits": [\n    {\n      "matches": [\n        {\n          "field": "id",')
    hits = json.loads(result.stdout)["hits"]
    assert [h["subject"] for h in hits] == [
        {"id": "REQ-SYS-0001", "kind": "requirement"}, {"id": "REQ-SYS-0002", "kind": "requirement"},
        {"id": "NEED-0001", "kind": "need"}, {"id": "STK-001", "kind": "stakeholder"}]
    assert hits[3]["matches"][0]["ranges"] == [[i, i] for i in range(8)]
    assert hits[3]["path"] == ".vell/stakeholders/STK-001.toml"


def test_one_matching_field_reads_match(vell, repo):
    assert search(vell, repo, "Stop").stdout.endswith('\n  · 1 match for "Stop"\n')


def test_search_without_a_match_says_so_on_stderr(vell, repo):
    result = search(vell, repo, 'no "such\\ thing')
    assert (result.returncode, result.stdout) == (0, "")
    assert result.stderr == '  · no matches for "no \\"such\\\\ thing"\n'


def test_search_json_refuses_a_path_that_is_not_utf8(vell, repo):
    folder = os.path.join(os.fsencode(repo), b".vell/requirements/SYS/\xff")
    os.mkdir(folder)
    with open(os.path.join(folder, b"REQ-SYS-0003.toml"), "w") as f:
        f.write(requirement("REQ-SYS-0003", "Odd", "The system shall be odd."))
    result = vell("--json", "search", "odd", cwd=repo)
    assert (result.returncode, result.stdout) == (3, "")
    assert "is not valid UTF-8" in json.loads(result.stderr)["error"]["message"]
    text = vell("search", "odd", cwd=repo, env=plain_env())
    assert text.returncode == 0
    assert "SYS/\ufffd/REQ-SYS-0003.toml" in text.stdout


def test_exports_of_an_empty_set(vell, tmp_path):
    root = authoring_repo(tmp_path, "requirements")
    for fmt, expected in [("csv", "id,title,category,type,state,priority,verification_method\n"),
                          ("markdown", "# Requirements Export\n\n")]:
        assert vell("export", "--format", fmt, cwd=root).returncode == 0
        ext = "md" if fmt == "markdown" else fmt
        assert (root / f".vell/requirements/requirements-export.{ext}").read_text() == expected
    assert vell("export", "--format", "json", cwd=root).returncode == 0
    assert (root / ".vell/requirements/requirements-export.json").read_text() == (
        '{\n  "schema_version": 1,\n  "requirements": {},\n  "stakeholders": {},\n  "needs": {}\n}')
