"""`vell add-need`: need files without a stored hash, reported with their hash."""

import json
import re

import pytest

from support import authoring_repo


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path, "requirements")


def test_need_file_has_no_hash_and_the_report_has_one(vell, repo):
    result = vell("--json", "add-need", "--title", "Start quickly",
                  "--statement", "Operators need the system ready within a minute.",
                  "--stakeholders", "STK-0002,STK-0001", cwd=repo)
    assert result.returncode == 0, result.stderr
    created = json.loads(result.stdout)
    assert created["id"] == "NEED-0001"
    assert created["path"] == ".vell/needs/NEED-0001.toml"
    item = created["item"]
    assert re.fullmatch(r"v1:[0-9a-f]{64}", item["content_hash"])
    assert item["stakeholders"] == ["STK-0002", "STK-0001"]
    text = (repo / ".vell/needs/NEED-0001.toml").read_text()
    assert "content_hash" not in text
    assert 'state = "Draft"' in text

    stale = json.loads(vell("--json", "rehash", "--all", "--dry-run", cwd=repo).stdout)
    assert [(u["subject"], u["hash"]) for u in stale["updated"]] == [
        ({"kind": "need", "id": "NEED-0001"}, item["content_hash"])]


def test_second_need_and_no_stakeholders_key(vell, repo):
    assert vell("add-need", "--title", "A", "--statement", "S.", cwd=repo).returncode == 0
    result = vell("add-need", "--title", "B", "--statement", "T.", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert "NEED-0002" in result.stdout
    assert "stakeholders" not in (repo / ".vell/needs/NEED-0002.toml").read_text()


def test_dry_run_and_unsafe_id_write_nothing(vell, repo):
    result = vell("add-need", "--title", "A", "--statement", "S.", "--dry-run", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("# would create .vell/needs/NEED-0001.toml\n")
    assert result.stdout.endswith("\n\n")
    result = vell("add-need", "--id", "../../NEED-9", "--title", "A", "--statement", "S.", cwd=repo)
    assert result.returncode == 2
    assert not (repo / ".vell/needs").exists()
    assert not (repo.parent / "NEED-9.toml").exists()
