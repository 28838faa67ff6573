"""`vell scan`: links grouped by activity, the count line, link findings and exit codes."""

import json
import os

import pytest

from support import plain_env, verified_project, verified_requirement, write_files

REQUIREMENT = verified_requirement([(f"VA-{n}", f"Activity {n}") for n in (1, 2, 3)],
                                   title="Boot time",
                                   statement="The system shall boot within 30 seconds.")

SOURCES = {
    "src/a.rs": '// vell: verifies VA-1\nfn adds() {\n    assert_eq!(2, 1 + 1);\n}\n',
    "src/a/b.rs": '#[test]\n#[vell::verifies("VA-1")]\nfn nested() {}\n',
    "tests/cart.test.ts": (
        'describe("cart", () => {\n'
        '  it.each([\n'
        '    // vell: verifies VA-2 case "empty"\n'
        '    [0, 0],\n'
        '  ])("totals %i", (n, t) => {\n'
        '    expect(total(n)).toBe(t);\n'
        '  });\n'
        '});\n'
        '// vell: verifies VA-2\n'
        'describe("checkout", () => {});\n'
    ),
    "test/math_test.cc": "// vell: verifies VA-2\nTEST(Math, Adds) {\n  EXPECT_EQ(2, 1 + 1);\n}\n",
}


@pytest.fixture
def repo(tmp_path):
    root = verified_project(tmp_path / "repo", REQUIREMENT, SOURCES)
    # Neither a file that is not UTF-8 nor a link to a source file is read.
    write_files(root, {"src/latin1.rs": b"// vell: verifies VA-9\nfn x() {} // \xe9\n"})
    os.symlink(root / "src" / "a.rs", root / "src" / "link.rs")
    return root


def set_scan(root, table):
    config = root / ".vell" / "config.toml"
    config.write_text(config.read_text() + "\n[scan]\n" + table)


def test_text_groups_links_by_activity_and_counts_them(vell, repo):
    result = vell("scan", cwd=repo, env=plain_env())
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == (
        "\n  VA-1\n"
        "     · src/a/b.rs:2  nested\n"
        "     · src/a.rs:1  adds\n"
        "\n  VA-2\n"
        "     · test/math_test.cc:1  Math.Adds\n"
        "     · tests/cart.test.ts:3  totals %i [case \"empty\"]\n"
        "     · tests/cart.test.ts:9  checkout (all tests in the group)\n"
        "\n  5 links to 2 activities  ·  0 not attached to a test  ·  1 activities not linked to tests\n"
    )


def test_json_lists_every_link_in_scan_order(vell, repo):
    result = vell("--json", "scan", cwd=repo)
    assert (result.returncode, result.stderr) == (0, "")
    report = json.loads(result.stdout)
    assert list(report) == ["links", "unlinked_activities", "diagnostics"]
    assert [(link["path"], link["line"]) for link in report["links"]] == [
        ("src/a/b.rs", 2), ("src/a.rs", 1), ("test/math_test.cc", 1),
        ("tests/cart.test.ts", 3), ("tests/cart.test.ts", 9)]
    assert report["links"][2] == {
        "activity": "VA-2", "path": "test/math_test.cc", "line": 1, "test_name": "Adds",
        "suite": "Math", "test_line": 2, "source_hash": report["links"][2]["source_hash"]}
    assert report["unlinked_activities"] == ["VA-3"]
    assert report["diagnostics"] == []


def test_overlapping_and_missing_scan_paths(vell, repo):
    set_scan(repo, 'paths = [".", "src", "./src/", "missing"]\n')
    result = vell("--json", "scan", cwd=repo)
    assert result.returncode == 0
    assert len(json.loads(result.stdout)["links"]) == 5


def test_link_findings_follow_the_count_line_and_set_the_exit_code(vell, repo):
    write_files(repo, {"src/z.rs": "// vell: verifies VA-404\nfn ghost() {}\n// vell: verifies VA-3\nlet x = 1;\n"})
    result = vell("scan", cwd=repo, env=plain_env())
    assert result.returncode == 1
    lines = result.stdout.splitlines()
    count = lines.index("  7 links to 4 activities  ·  1 not attached to a test  ·  0 activities not linked to tests")
    assert lines[count + 1] == ""
    assert lines[count + 2].split() == ["Location", "ID", "Severity", "Code", "Message"]
    # In link order, which is activity order first.
    assert lines[count + 3].split()[:4] == ["src/z.rs:3", "-", "error", "VL030"]
    assert lines[count + 4].split()[:4] == ["src/z.rs:1", "-", "error", "VL028"]
    assert "     · src/z.rs:3  (no test declaration)" in lines

    as_json = json.loads(vell("--json", "scan", cwd=repo).stdout)
    assert [(d["code"], d["location"]) for d in as_json["diagnostics"]] == [
        ("VL030", {"path": "src/z.rs", "line": 3, "column": 1}),
        ("VL028", {"path": "src/z.rs", "line": 1, "column": 1})]


def test_a_repository_without_annotations_prints_only_the_count_line(vell, tmp_path):
    root = verified_project(tmp_path / "empty", REQUIREMENT, {})
    result = vell("scan", cwd=root, env=plain_env())
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == (
        "\n  0 links to 0 activities  ·  0 not attached to a test  ·  3 activities not linked to tests\n")


def test_an_invalid_exclude_pattern_exits_3(vell, repo):
    set_scan(repo, 'exclude = ["vendor/", "["]\n')
    result = vell("--json", "scan", cwd=repo)
    assert (result.returncode, result.stdout) == (3, "")
    assert json.loads(result.stderr) == {"error": {
        "kind": "error",
        "message": "invalid scan exclude pattern `[`: unclosed or invalid character class"}}


def test_a_hand_written_status_is_only_a_warning(vell, repo):
    path = repo / ".vell" / "requirements" / "SYS" / "REQ-SYS-0001.toml"
    path.write_text(path.read_text().replace('name = "Activity 1"\n', 'name = "Activity 1"\nstatus = "passed"\n'))
    result = vell("scan", cwd=repo, env=plain_env())
    assert result.returncode == 0
    findings = result.stdout.split("not linked to tests\n")[1].splitlines()
    assert findings[0] == ""
    assert findings[2].split()[:4] == [".vell/requirements/SYS/REQ-SYS-0001.toml", "REQ-SYS-0001",
                                       "warning", "VL029"]
