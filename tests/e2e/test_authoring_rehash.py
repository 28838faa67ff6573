"""`vell rehash`: stale content hashes rewritten in place, nothing else."""

import json
import os

import pytest

from support import authoring_repo

STALE = "v1:" + "0" * 64

REQUIREMENT = """# Reviewed with operations.
id = "REQ-SYS-0001"
title = "Boot time"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall boot within 30 seconds."
content_hash = "{hash}"   # refreshed by the hook

[verification]
method = "Test"
level = "System"
phase = "Development"
"""

UNHASHED = """id = "REQ-SYS-0002"
title = "Shutdown"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall shut down within 5 seconds."

[verification]
method = "Test"
level = "System"
phase = "Development"
"""

NEED = """id = "NEED-0001"
title = "Start quickly"
state = "Draft"
statement = "Operators need the system ready within a minute."
content_hash = "{hash}"
"""

STAKEHOLDER = 'id = "STK-0001"\nname = "Operations"\n'


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": REQUIREMENT.format(hash=STALE),
        "requirements/SYS/REQ-SYS-0002.toml": UNHASHED,
        "needs/NEED-0001.toml": NEED.format(hash=STALE.upper()),
        "stakeholders/STK-0001.toml": STAKEHOLDER,
    })


def files(root):
    found = {}
    for base, _, names in os.walk(root):
        for name in names:
            path = os.path.join(base, name)
            with open(path, encoding="utf-8") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def rehash_json(vell, repo, *args):
    result = vell("--json", "rehash", *args, cwd=repo)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def test_rehash_changes_only_content_hash_lines(vell, repo):
    before = files(repo)
    report = rehash_json(vell, repo)
    assert report["dry_run"] is False
    assert [(u["subject"], u["path"]) for u in report["updated"]] == [
        ({"kind": "requirement", "id": "REQ-SYS-0001"}, ".vell/requirements/SYS/REQ-SYS-0001.toml"),
        ({"kind": "need", "id": "NEED-0001"}, ".vell/needs/NEED-0001.toml"),
    ]
    after = files(repo)
    hashes = [u["hash"] for u in report["updated"]]
    assert after[".vell/requirements/SYS/REQ-SYS-0001.toml"] == REQUIREMENT.format(hash=hashes[0])
    assert after[".vell/needs/NEED-0001.toml"] == NEED.format(hash=hashes[1])
    unchanged = {k: v for k, v in before.items() if "0001" not in k or "STK" in k}
    assert {k: after[k] for k in unchanged} == unchanged


def test_second_run_reports_all_hashes_current(vell, repo):
    first = vell("rehash", cwd=repo)
    assert first.returncode == 0, first.stderr
    assert first.stdout == (
        "  ✓ Content hashes updated\n"
        "     └─ id                  REQ-SYS-0001\n"
        "     └─ id                  NEED-0001\n")
    second = vell("rehash", cwd=repo)
    assert second.returncode == 0, second.stderr
    assert second.stdout == "  ✓ All content hashes are current\n"
    assert rehash_json(vell, repo) == {"updated": [], "dry_run": False}


def test_dry_run_lists_exactly_what_a_real_run_writes(vell, repo):
    before = files(repo)
    planned = rehash_json(vell, repo, "--all", "--dry-run")
    assert planned["dry_run"] is True
    assert files(repo) == before
    text = vell("rehash", "--all", "--dry-run", cwd=repo)
    assert text.stdout.startswith("  ✓ Content hashes would be updated\n")
    assert files(repo) == before

    written = rehash_json(vell, repo, "--all")
    assert written["updated"] == planned["updated"]
    assert [u["subject"]["id"] for u in written["updated"]] == [
        "REQ-SYS-0001", "REQ-SYS-0002", "NEED-0001"]
    assert 'content_hash = "' + written["updated"][1]["hash"] + '"' in files(repo)[
        ".vell/requirements/SYS/REQ-SYS-0002.toml"]


def test_without_all_a_file_without_hash_is_not_touched(vell, repo):
    path = repo / ".vell/requirements/SYS/REQ-SYS-0002.toml"
    before = path.read_bytes()
    report = rehash_json(vell, repo)
    assert "REQ-SYS-0002" not in [u["subject"]["id"] for u in report["updated"]]
    assert path.read_bytes() == before


def test_an_item_whose_file_does_not_load_is_left_alone(vell, repo):
    broken = repo / ".vell/requirements/SYS/REQ-SYS-0003.toml"
    broken.write_text('id = "REQ-SYS-0003"\ncontent_hash = "v1:stale"\nunknown_key = 1\n')
    before = broken.read_bytes()
    report = rehash_json(vell, repo, "--all")
    assert "REQ-SYS-0003" not in [u["subject"]["id"] for u in report["updated"]]
    assert broken.read_bytes() == before
